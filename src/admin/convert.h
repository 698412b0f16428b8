// The conversion without the screens: `convert` over one company or every
// company of the installation, `undo` of a conversion's journal, and the
// company held for them as the program holds it for a conversion.
//
// Exit codes of convert and undo: 0 when everything asked was done; 1 when
// the command could not run at all (its arguments, the installation, the
// company or the journal named); otherwise the sum of
//   2  a company was skipped because another workstation has its files open
//      (vatconv at that company, a program of the suite): run again later;
//   4  a company could not be worked on (files missing or damaged, of
//      another version, a category without its table, an interrupted import
//      that could not be taken back): see the message;
//   8  a pass stopped part-way (interrupted, or its journal could not be
//      written): the company is converted up to the record named;
//   16 (undo) records changed since the conversion were left and listed.
// Each company's outcome is one line on standard output; the program's own
// messages (warnings, the final message, why a company was skipped) are on
// standard error.
#pragma once

#include <string>
#include <vector>

namespace vc::admin {

inline constexpr int kExitInUse = 2;
inline constexpr int kExitUnusable = 4;
inline constexpr int kExitStopped = 8;
inline constexpr int kExitRecordsLeft = 16;

struct ConvertRequest {
    std::vector<std::string> maps;           // OLD=NEW
    std::string from, to, mask, categories;  // UTF-8, as given ("" none)
    bool dryRun = false;
};

// `convert DIR N|all ...`; company -1 for all.
int ConvertCompanies(const std::string& dir, int company, const ConvertRequest& request);
// `undo DIR N [JOURNAL]`; journal "" for the last one.
int UndoConversion(const std::string& dir, int company, const std::string& journal);
// `journal DIR N [JOURNAL] [--csv]`.
int ListJournals(const std::string& dir, int company, const std::string& journal, bool csv);

}  // namespace vc::admin
