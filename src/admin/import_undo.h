// Taking back an import of items that did not end: the copies an exclusive
// import keeps of the item file, and the journal of a shared one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appfiles/item_record.h"
#include "platform/files.h"

namespace vc::admin {

// Copies of the item file's data and index files (NAME.IMP beside each)
// taken before an exclusive import, so that a failed or killed import is
// undone as a whole. A copy is written as NAME.IMT and renamed when whole,
// so a leftover NAME.IMP is always complete.
class ImportCopies {
public:
    explicit ImportCopies(const std::string& base);
    bool AnyLeft() const;
    bool Discarding() const;  // a run was letting the copies go
    void Take();  // throws AdminError; nothing is left behind then
    void Restore();
    void Discard();

private:
    std::vector<std::string> files_;
};

// The journal of an import, NAME.DAT.IMJ + the workstation number beside
// the item file: the import
// holds it open alone from start to end, which tells every other run that
// an import is under way. A shared import notes in it, for each record,
// the number the record is about to get and a check value of its bytes,
// 8 bytes each, before the record is added. Finish deletes it; a journal
// left behind (the import was killed or stopped) is taken back by
// RecoverInterruptedImport.
class ImportJournal {
public:
    ImportJournal();  // throws AdminError
    ~ImportJournal();
    ImportJournal(const ImportJournal&) = delete;
    ImportJournal& operator=(const ImportJournal&) = delete;
    void Note(std::int32_t record, const appfiles::ItemRecord& rec);  // throws AdminError
    void Finish();

private:
    platform::FileHandle h_ = 0;
    std::int32_t entries_ = 0;
};

// Puts back the copies a killed exclusive import left, or frees the records
// a killed shared import added that still hold what it wrote and then
// builds the item file's indexes afresh (a key half inserted may have left
// them out of order). While any import is running it touches nothing (and
// says so when there is something to take back). Throws AdminError when
// another program holds the item file. The current company's parameters
// must be loaded.
void RecoverInterruptedImport();

// Whether an import into the current company's item file is under way (a
// journal is held open by its import).
bool ImportRunning();

}  // namespace vc::admin
