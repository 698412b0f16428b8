// ConvertFieldNames and ConvertAccumulators: FNAMES.DAT and FADDER.DAT of
// an older size rebuilt at the current size, the entries the old files lack
// taken from DEFNAMES.DAT and DEFADDER.DAT. The rebuilt file is written
// under another name in the same directory and then takes the old file's
// place in one step.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "core/cp737.h"
#include "core/environment.h"
#include "records/records_state.h"
#include "records/userfields_files.h"
#include "records/userfields_io.h"

namespace vc::records {

namespace {

using platform::FileHandle;
using userfields::ReadResult;

// The rebuild of one file: where the entries come from and how they read.
struct Rebuild {
    const char* file;      // FNAMES.DAT, FADDER.DAT
    const char* defaults;  // DEFNAMES.DAT, DEFADDER.DAT
    std::string title;     // for the "damaged file" message
    std::string failure;   // the failure text
    std::string progress;
    std::size_t entries;     // of the new file
    std::size_t oldEntries;  // taken from the old file
    std::size_t entrySize;
    // Reads old entry i (0-based) into entry; false when the read failed.
    std::function<ReadResult(FileHandle& old, std::size_t i, std::uint8_t* entry)> readOld;
};

void Message(int code, std::string_view arg) { Records().ui.message(code, arg, true); }

void CloseAll(std::initializer_list<FileHandle*> handles) {
    for (FileHandle* h : handles)
        if (*h != 0) platform::OsClose(*h);
}

// Creates the new file in the directory of the old one.
std::uint16_t CreateNewFile(const std::string& oldPath, FileHandle& h, std::string& newPath) {
    newPath = oldPath.substr(0, oldPath.find_last_of("\\/") + 1);
    return platform::OsCreateTemp(h, newPath);
}

bool CopyEntries(const Rebuild& r, FileHandle& old, FileHandle& defaults, FileHandle& out) {
    std::vector<std::uint8_t> entry(r.entrySize);
    for (std::size_t i = 0; i < r.entries; ++i) {
        std::fill(entry.begin(), entry.end(), 0);
        const ReadResult got = i < r.oldEntries ? r.readOld(old, i, entry.data())
                                                : userfields::GuardedRead(defaults, entry.data(),
                                                                          static_cast<std::int32_t>(i * r.entrySize),
                                                                          static_cast<std::uint16_t>(r.entrySize));
        if (got != ReadResult::Ok) {
            Message(16, r.title);
            return false;
        }
        std::uint16_t done = 0;
        if (platform::OsWrite(out, entry.data(), static_cast<std::int32_t>(i * r.entrySize), done,
                              static_cast<std::uint16_t>(r.entrySize)) != 0) {
            Message(0, r.failure);
            return false;
        }
        Records().ui.progressStep(1);
    }
    return true;
}

bool RunRebuild(const Rebuild& r, FileHandle& h) {
    const std::string path = userfields::DefinitionPath(r.file);
    FileHandle out = 0, defaults = 0;
    std::string newPath;
    bool ok = CreateNewFile(path, out, newPath) == 0 &&
              platform::OsOpen(defaults, userfields::DefinitionPath(r.defaults), SharedOpenMode(), false) == 0;
    if (!ok) {
        Message(0, r.failure);
    } else {
        Records().ui.progressStart(r.progress, static_cast<std::int32_t>(r.entries));
        ok = CopyEntries(r, h, defaults, out);
    }
    CloseAll({&h, &out, &defaults});
    if (ok) {
        ok = userfields::ReplaceFile(newPath, path) == 0 && platform::OsOpen(h, path, SharedOpenMode(), false) == 0;
        if (!ok) Message(0, r.failure);
    }
    if (!newPath.empty() && platform::OsExists(newPath)) platform::OsDelete(newPath);
    Records().ui.messageClear();
    return ok;
}

ReadResult ReadWhole(FileHandle& old, std::size_t i, std::uint8_t* entry, std::size_t size) {
    return userfields::GuardedRead(old, entry, static_cast<std::int32_t>(i * size), static_cast<std::uint16_t>(size));
}

// An entry of the 204-byte layout: name 0-31, formula of at most 69
// characters at 32, file type 102, option 103, the two sets 104-203.
ReadResult ReadOldAccumulator(FileHandle& old, std::size_t i, std::uint8_t* entry) {
    std::array<std::uint8_t, kOldAccumulatorSize> e{};
    const ReadResult r = ReadWhole(old, i, e.data(), e.size());
    if (r != ReadResult::Ok) return r;
    std::memcpy(entry, e.data(), 32);
    std::memcpy(entry + 32, e.data() + 32, 70);
    entry[288] = e[102];
    entry[289] = e[103];
    std::memcpy(entry + 290, e.data() + 104, 100);
    return r;
}

}  // namespace

bool ConvertFieldNames(FileHandle& h) {
    Rebuild r{"FNAMES.DAT",
              "DEFNAMES.DAT",
              "Ονομάτων Πεδίων"_cp,
              "Ανεπιτυχής μετατροπή Αρχείου Ονομάτων Πεδίων"_cp,
              "Μετ.Αρχ. Ονομάτων Πεδίων..."_cp,
              kFieldNameCount,
              kOldFieldNameCount,
              kFieldNameSize,
              [](FileHandle& old, std::size_t i, std::uint8_t* e) { return ReadWhole(old, i, e, kFieldNameSize); }};
    return RunRebuild(r, h);
}

bool ConvertAccumulators(FileHandle& h) {
    std::uint32_t size = 0;
    if (platform::OsSize(h, size) != 0) {
        Message(0, "Ανεπιτυχής μετατροπή Αρχείου Στοιχείων Πεδίων"_cp);
        return false;
    }
    Rebuild r{"FADDER.DAT",
              "DEFADDER.DAT",
              "Στοιχείων Πεδίων"_cp,
              "Ανεπιτυχής μετατροπή Αρχείου Στοιχείων Πεδίων"_cp,
              "Μετ.Αρχ. Στοιχείων Πεδίων..."_cp,
              kAccumulatorCount,
              kOldAccumulatorCount,
              kAccumulatorSize,
              nullptr};
    if (size == kOldAccumulatorsFileSize)
        r.readOld = ReadOldAccumulator;
    else
        r.readOld = [](FileHandle& old, std::size_t i, std::uint8_t* e) {
            return ReadWhole(old, i, e, kAccumulatorSize);
        };
    return RunRebuild(r, h);
}

}  // namespace vc::records
