// One conversion as the program and the installation tool run it: the
// count before it (the preview), the pass with its change journal and its
// event-log entry, the warnings about a mapping, the texts that tell the
// operator what happened, and the undo of a journal. Each takes the
// conversion (its mapping and selection) and the item file it works on;
// both callers go through ItemPass (update_pass.h), so the selection and
// the pass are one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/change_journal.h"
#include "conversion/update_pass.h"

namespace vc::conversion {

// The event-log code of a conversion and of an undo of one. The shell's
// events use 9999 and the record files' 9998 (file creation, deletion and
// conversion); 9750, after the program's version 9.75, is no code of the
// suite. The sub-code is the number of records changed.
inline constexpr std::int16_t kConversionEventCode = 9750;

// How a pass went.
struct PassOutcome {
    bool completed = false;          // it ran to the end
    std::uint16_t journalError = 0;  // the journal could not be made or written: the pass stopped there
    std::int32_t changed = 0;        // records rewritten (counting: that would be)
    std::int32_t matched = 0;        // selected records of an old category of the mapping
    std::int32_t lastRecord = 0;     // the last record the pass dealt with
    std::int32_t seen = 0;           // records handed to the pass
    std::int32_t records = 0;        // records in use in the item file at the start
    std::int32_t journal = 0;        // the journal written (0: none, nothing changed)
    std::string journalPath;
};

// The item file's base name beside which the journals lie (the
// conversion's, else the catalogue's for the company's year).
std::string ItemFileBase(const ConversionState& mapping);

// Counts what the conversion would change, through the same pass as the
// conversion, writing nothing.
PassOutcome CountChanges(const ConversionState& mapping, appfiles::AppFile& items,
                         ItemPassShape shape = ItemPassShape::Cheapest);
// The conversion: the journal is made at the first change (none when
// nothing changes), each change noted before the record is written, the
// journal closed with its totals, and one event-log entry when something
// changed. Sets the mapping's itemsChanged.
PassOutcome ConvertWithJournal(ConversionState& mapping, appfiles::AppFile& items,
                               ItemPassShape shape = ItemPassShape::Cheapest);

// --- what the operator is told (code page 737) --------------------------------

// Warnings about the mapping and the selection: about the categories (a new
// category whose rate is 0.00, old the same as new) and about the codes (a
// range that starts above its end, lower-case letters in the range or the
// mask where the item codes have none). Each line fits the work frame.
struct MappingWarnings {
    std::vector<std::string> categories;
    std::vector<std::string> codes;
    bool Any() const { return !categories.empty() || !codes.empty(); }
};
// lowerCaseCodes: whether the item file holds codes with lower-case letters
// (asked only when the range or the mask has some).
MappingWarnings WarningsOf(const ConversionState& mapping, bool lowerCaseCodes);
// Whether the range or the mask (key form) holds lower-case letters.
bool RangeHasLowerCase(const ConversionState& mapping);
// Whether an item code of the open item file holds lower-case letters (its
// index 1 when open, else its records).
bool ItemCodesHaveLowerCase(appfiles::AppFile& items);

// "7=9" or "1=2,2=3" for the pairs of the mapping.
std::string MappingText(const ConversionState& mapping);
// Whether an old category of the mapping is the new category of another
// pair: the same mapping run again would map some items twice.
bool MappingIsChain(const ConversionState& mapping);
// "Θα αλλάξουν N είδη", "Θα αλλάξει 1 είδος", "Δεν θα αλλάξει κανένα είδος".
std::string PreviewText(std::int32_t changes);
// The final message of a pass that ran to the end (the success message and
// the count, or standard message 22).
std::string FinalText(const PassOutcome& o);
// The box of a pass that was stopped: where, how many changed, and what
// finishes the job.
std::string StoppedText(const ConversionState& mapping, const PassOutcome& o);
// The box of a pass whose journal could not be made or written.
std::string JournalFailedText(const ConversionState& mapping, const PassOutcome& o);
// A number with the installation's thousands separator.
std::string CountNumber(std::int64_t n);

// --- undo ---------------------------------------------------------------------

// A record an undo left as it is.
struct LeftRecord {
    JournalChange change;  // what the journal says
    int now = -1;          // its VAT category now; -1: freed, -2: another item
};

struct UndoOutcome {
    bool completed = false;
    std::uint16_t journalError = 0;
    std::int32_t putBack = 0;      // records given back their category
    std::int32_t already = 0;      // already holding it (never written, or put back before)
    std::vector<LeftRecord> left;  // changed since: left and listed
    std::int32_t lastRecord = 0;
    std::int32_t journal = 0;  // the undo's own journal (0: nothing put back)
    std::string journalPath;
};

// Puts back the category before of every record of the journal that still
// holds the category after and the same warehouse and code, over the open
// item file held alone, journalled itself (its journal is an undo of the
// one given) and entered in the event log. The conversion says who runs
// it and where its journal goes.
UndoOutcome UndoChanges(const ConversionState& mapping, appfiles::AppFile& items, const JournalContents& j);

// The journal header of a run now (who, when, the conversion and the item
// file's records).
JournalHeader HeaderNow(const ConversionState& mapping, appfiles::AppFile& items, JournalKind kind);

// --- the same over the program's conversion (Conversion()) and the
// company's item file (appfiles::Files().items) ---------------------------------

PassOutcome CountChanges(ItemPassShape shape = ItemPassShape::Cheapest);
PassOutcome ConvertWithJournal(ItemPassShape shape = ItemPassShape::Cheapest);
MappingWarnings WarningsOf(bool lowerCaseCodes);
bool RangeHasLowerCase();
bool ItemCodesHaveLowerCase();
UndoOutcome UndoChanges(const JournalContents& j);
JournalHeader HeaderNow(JournalKind kind);

}  // namespace vc::conversion
