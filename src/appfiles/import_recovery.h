// Imports of items that did not end, and their take-back.
//
// An import (vatconv-admin import-items) adds item records with their keys.
// Killed or stopped half-way it leaves part of its rows and perhaps a key
// half inserted. Whichever program opens the company next undoes that
// before it writes: vatconv when it opens the application files (before it
// converts or upgrades), vatconv-admin before it imports or checks. Nothing
// writes over an interrupted import's leftovers as if they were not there.
//
// What an import keeps while it runs:
// - Its journal (import_journal.h): NAME.DAT.IMJ + workstation, made new and
//   held by a lock from start to end, so a journal that can be locked is an
//   interrupted import's. For every record it notes, before the add, the
//   number the record will get, a check value of its bytes and the slot's
//   free marker (kAdding); then kAdded once the record and the data file's
//   header are written, kKeyed once its keys are in, kRemoved when the
//   import took the record back itself. The import holds the data file's
//   update lock from kAdding to kKeyed, so that a run holding that lock
//   sees each of its records with all its keys or none.
// - Its stage: preparing (nothing written yet), writing, done (only its
//   copies are left to remove).
// - An import that holds the item file alone (no TASK) first copies the data
//   file and both indexes beside themselves (NAME.IMP, written as NAME.IMT
//   and renamed when whole) and writes every header as it goes, so that its
//   journal tells the file's state as exactly as a shared import's does.
//
// The take-back (RecoverInterruptedImports), for every journal it can hold:
// - Preparing or done: the copies (if any) and the journal are removed.
// - Writing, with copies: the copies are put back only when the data file
//   differs from its copy in nothing but records the journal names, each
//   still as the import wrote it or freed (and the header's counts): then
//   nothing was written after the import. The live files and the copies are
//   held exclusively over the whole exchange (indexes first, data file
//   last), so that no workstation opens a file that is being replaced and
//   keeps writing to the old one. When another program wrote meanwhile (a
//   program of the suite knows nothing of these journals), or another
//   workstation has the file open, the copies are not used: putting them
//   back would lose that work. The take-back then goes by the journal.
// - Writing, by the journal, record by record under the data file's update
//   lock: a record that still holds what the import wrote loses its keys
//   and is freed (a slot whose header update never came gets its marker
//   back); a record the import wrote that holds something else now stays
//   and is reported with its warehouse, code and number, because somebody
//   changed it after the import (a conversion) and removing it would lose
//   that; a record freed or reused by others is left alone. When the import
//   may have stopped inside a key insertion (kAdded without kKeyed), or a
//   key was not where it should be, both indexes are rebuilt in place
//   (item_index_rebuild.h) under their locks.
// The item file is opened exclusive when nobody else has it open, else
// shared with the lock protocol, so that an interrupted import holds up a
// workstation that merely has the company open for no longer than its
// take-back. Every step may run again: a take-back stopped itself leaves
// the journal, and the next one finds the freed records freed. A journal
// that disappears between the listing and the taking over was finished by
// its owner and is passed over.
//
// Later work on imports or on the item file builds on these rules: a faster
// import keeps noting kAdding before any byte of a record is written and
// kKeyed only once its keys are in; a journal of other changes (a
// conversion's) stays valid, since the take-back never removes or rewrites
// a record that anybody but the import changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appfiles/import_journal.h"

namespace vc::appfiles {

// The copies an import that holds the item file alone takes of it: data
// file and indexes, each copied to NAME.IMT (made new, never through a
// link) and renamed NAME.IMP once whole. A copy holds every byte of its
// file; what is zero is left to the file system (a copy reads back
// the same, without room taken on the disk for the empty part of a file
// made for its capacity). 0 or the error of the copy that failed; then no
// copy is left. dataEnd, when given, receives the length of the data file
// up to the end of its last 4 KiB that is not all zeros: every record of
// the data file beyond it held zeros when it was copied.
std::uint16_t TakeImportCopies(std::string_view itemBase, std::int64_t* dataEnd = nullptr);
// Removes every copy and half-made copy of the item file's parts.
void RemoveImportCopies(std::string_view itemBase);

// A record an interrupted import wrote that stayed in the item file.
struct StayedRecord {
    std::string item;  // warehouse and code, code page 737, blanks at the end cut
    std::int32_t record = 0;
};

// What a take-back did. Texts are code page 737.
struct ImportRecovery {
    int takenBack = 0;         // interrupted imports undone (their journals removed)
    int fromCopies = 0;        // of these, put back from copies
    int running = 0;           // imports under way (or being taken back elsewhere), left alone
    std::int32_t freed = 0;    // records of interrupted imports freed
    bool rebuilt = false;      // the item indexes were rebuilt
    std::string copiesUnused;  // why copies were there and not put back
    std::vector<StayedRecord> stayed;
    std::string failure;  // why an interrupted import is still there
    bool Complete() const { return failure.empty() && stayed.empty(); }
};

// Takes back every interrupted import of the item file (base without
// extension). The texts of what it did come from RecoveryLines.
ImportRecovery RecoverInterruptedImports(std::string_view itemBase);
// The same for the import of this run that failed, whose journal it holds
// (the item file closed by then): taken back as if it had been killed.
ImportRecovery TakeBackOwnImport(ImportJournal& own, std::string_view itemBase);
// When this workstation's journal is there because another run is taking
// it back (a new import of the same workstation must not start before),
// waits at most seconds for it to go, taking it back itself should that run
// stop or when a run that stopped left it; what it took back is added to
// r. True when the journal is gone; false when an import of this
// workstation is under way (its journal held, and not marked as being
// taken back, for a few turns).
bool AwaitTakeBackOf(std::string_view itemBase, int workstation, ImportRecovery& r, double seconds);
// Whether an interrupted import of the item file is still to be taken
// back: a journal nobody holds, or one a take-back holds now.
bool ImportTakeBackPending(std::string_view itemBase);
// Whether an import of the item file is under way, or being taken back:
// one of its journals is held.
bool ImportUnderWay(std::string_view itemBase);
// Whether any journal is beside the item file (an import under way, or one
// that is still to be taken back).
bool ImportJournalsPresent(std::string_view itemBase);

// One line per fact of the outcome (nothing when there was nothing to do).
std::vector<std::string> RecoveryLines(const ImportRecovery& r);

// For the opening of the application files, before the item file is
// opened: interrupted imports are taken back, and the operator is told what
// was done. False, after a message, when the company must not be used now:
// an import is under way, or one could not be taken back.
bool SettleInterruptedImports(std::string_view itemBase);
// For the opening, once the item file is open: false, after a message,
// when an import began meanwhile.
bool NoImportBeganMeanwhile(std::string_view itemBase);

}  // namespace vc::appfiles
