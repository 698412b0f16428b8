// The common frame of a version step: the warning and the confirmation, the
// catalogue, the files held exclusively while the files are shared, the
// record passes, and the end stage with its message and reopening. A step's
// work leaves through the step's labelled exit; the frame turns that into
// the step's boolean result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "appfiles/app_file.h"
#include "appfiles/catalogue.h"
#include "appfiles/state.h"
#include "records/tables.h"

namespace vc::appfiles {

// The program-wide values of the version steps live in App().upgrade
// (state.h), reset with the rest of the folder by ResetAppFiles().
inline UpgradeState& Upgrade() { return App().upgrade; }
void ResetUpgradeState();

struct StepSpec {
    std::string_view label;
    std::string_view number;  // "9.04", as the warning shows it
    bool warning = true;
    bool confirmation = false;
    bool memoryAfterFailure = false;  // reopened in the open mode after a failure with message
};

class UpgradeStep {
public:
    UpgradeStep(const StepSpec& spec, records::OpenMode mode) : spec_(spec), mode_(mode) {}
    ~UpgradeStep();
    UpgradeStep(const UpgradeStep&) = delete;
    UpgradeStep& operator=(const UpgradeStep&) = delete;

    // Runs the stages; true when no failure occurred.
    bool Run(const std::function<void(UpgradeStep&)>& work);

    records::OpenMode Mode() const { return mode_; }
    bool Shared() const { return mode_ == records::OpenMode::kShared; }
    // The catalogue of the current year, built on first use.
    const FileCatalogue& Catalogue();
    const FileDefinition& Entry(int n) { return Catalogue()[n]; }
    std::string EntryPath(int n) { return std::string(Entry(n).path.view()); }

    // The copies of the chain's files; the step fails when they can't be
    // made. Called before the step's first write.
    void BeforeWrite();

    // A failure: its message on the status line with a key wait (a code
    // uses that standard message with the text), then the end stage.
    [[noreturn]] void Fail(std::string_view text, int code = 0);
    // A failure whose message was shown already: no message, no reopening.
    [[noreturn]] void FailQuiet();
    // The failure "Απέτυχε η μετατροπή του αρχείου" with the title of the
    // catalogue entry.
    [[noreturn]] void FailConversion(int entry);

    // When shared: the shared memory file reopened exclusively.
    void HoldMemory(std::string_view failText = {});
    // When shared: parts 0 to lastPart of the file reopened exclusively, and
    // in the open mode again at a successful end (failure: the text with
    // the code, standard message 3 with the title when code is 3).
    void Hold(AppFile& f, std::string path, int lastPart, std::string failText, int failCode);
    // The same for a file that the step has opened exclusively itself.
    void Track(AppFile& f, std::string path, int lastPart, std::string failText, int failCode);
    // Closes and opens parts 0 to lastPart in mode, or fails as Hold does.
    void Reopen(AppFile& f, const std::string& path, int lastPart, records::OpenMode mode, std::string_view failText,
                int failCode);

    // Run at the end on success and failure alike, in the order given.
    void AtEnd(std::function<void()> close) { closers_.push_back(std::move(close)); }
    // The purchase and sales documents and the account movements opened
    // in the exclusive mode, closed at the end; fails when one cannot be.
    void OpenDocumentsAndMovements();
    void OnSuccess(std::function<void()> action) { onSuccess_.push_back(std::move(action)); }

    // A pass over every record of the data file in record-number order with
    // the default stop call-back; change edits the record, which is then
    // rewritten. False when the pass was stopped.
    bool RecordPass(AppFile& f, std::string_view title, const std::function<void(std::uint8_t*)>& change);

    // The master tables file opened shared (closed at the end of the step);
    // failure: "Η μετατροπή πινάκων απέτυχε".
    records::TablesFile& Master();
    // Whether the tables version tag is lower than the tag; the table-work
    // message shows while it runs.
    bool TablesBelow(std::string_view tag, std::string_view message = {});
    [[noreturn]] void FailTables();

private:
    struct Held {
        AppFile* file;
        std::string path;
        int lastPart;
        std::string failText;
        int failCode;
    };
    [[noreturn]] void Leave();
    void EndStage();
    bool ReopenHeld();

    StepSpec spec_;
    records::OpenMode mode_;
    bool haveCatalogue_ = false;
    FileCatalogue cat_{};
    bool failed_ = false, quiet_ = false;
    std::string text_;
    int code_ = 0;
    bool memoryHeld_ = false;
    std::vector<Held> held_;
    std::vector<std::function<void()>> closers_, onSuccess_;
    bool masterOpen_ = false;
    records::TablesFile master_;
};

// The path of the shared memory file of the current year.
std::string MemoryPath();

}  // namespace vc::appfiles
