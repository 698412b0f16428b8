/*
 * Runs a VAT category conversion over the item file, or undoes one from its journal, and turns the
 * result into operator texts. Counting and converting apply the same rule through ItemPassWith;
 * the counting callback returns false, the converting one returns true for a record it has
 * altered. Converting and undoing open a ChangeJournal at the first change, note a change before
 * touching the record, then close the journal and write an event-log entry. PassOutcome and
 * UndoOutcome carry the totals to the texts. The short overloads work on Conversion() and the
 * company's item file.
 */
#include "conversion/conversion_run.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "appfiles/catalogue.h"
#include "appfiles/item_record.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "console/file_spec.h"
#include "console/message_box.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "dialogs/numbers.h"
#include "records/index_page.h"
#include "records/os_error_text.h"
#include "records/range.h"
#include "records/records_state.h"
#include "records/uf_file.h"
#include "records/uf_index.h"
#include "shell/event_log.h"
#include "shell/shell_state.h"

namespace vc::conversion {

namespace {

constexpr int kNoRecordsMessage = 22;
constexpr std::size_t kLogText = shell::kLogTextLength;

std::uint8_t VatOf(const std::uint8_t* rec) { return rec[appfiles::item::kVatCategory]; }

bool IsLowerLetter(std::uint8_t c) {
    // Besides a to z, code page 737 has its small Greek letters in two blocks: 0x98 to 0xAF for
    // alpha to psi, and 0xE0 to 0xE9 for omega and the letters with accent or diaeresis.
    return (c >= 'a' && c <= 'z') || (c >= 0x98 && c <= 0xAF) || (c >= 0xE0 && c <= 0xE9);
}

std::string Number(std::int64_t n) { return std::to_string(n); }

// The user of the computer, as a text of code page 737.
std::string HostUser() {
    // A user with no passwd entry is named by the effective user id in digits, so the result is
    // not left empty by a failed lookup.
    std::string name;
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[1024];
    if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr && found->pw_name != nullptr)
        name = found->pw_name;
    else
        name = std::to_string(::geteuid());
    if (auto cp = Utf8ToCp737(name)) return *cp;
    // The replacement goes byte by byte, so a two-byte UTF-8 letter becomes two question marks.
    for (char& c : name)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    return name;
}

std::vector<CategoryPair> PairsOf(const ConversionState& c) {
    std::vector<CategoryPair> pairs;
    // Slot 0 is skipped and the count is capped at kMaxPairs, so the index stays within the 11
    // slots; pair 1 becomes element 0 of the vector.
    for (int i = 1; i <= std::min(c.pairCount, kMaxPairs); ++i)
        pairs.push_back({c.oldCategory[static_cast<std::size_t>(i)], c.newCategory[static_cast<std::size_t>(i)]});
    return pairs;
}

std::string PairsText(const std::vector<CategoryPair>& pairs) {
    std::string t;
    for (const CategoryPair& p : pairs) {
        if (!t.empty()) t += ',';
        t += Number(p.oldCategory) + "=" + Number(p.newCategory);
    }
    return t;
}

// The context of the event-log entry: the logged-in operator in the
// program, the user of the computer in the installation tool.
shell::LogContext LogContextNow(const JournalHeader& h) {
    shell::LogContext ctx = shell::CurrentLogContext();
    // The rest of the context stays that of the shell; the operator name alone is replaced.
    if (h.runBy == 'A') ctx.operatorName = h.operatorName;
    return ctx;
}

// An event-log text of at most 57 characters: the mapping list is cut
// when the whole does not fit.
std::string LogText(std::string_view before, std::string list, std::string_view after) {
    // The text before and after the list has priority, as it holds the count and the journal
    // number. With 57 characters, a 14-character start and a 13-character end leave room for 30:
    // eight one-digit pairs take 31, so 28 are kept and ".." follows.
    const std::size_t fixed = before.size() + after.size();
    const std::size_t room = fixed < kLogText ? kLogText - fixed : 0;
    if (list.size() > room) list = list.substr(0, room > 2 ? room - 2 : 0) + "..";
    std::string t(before);
    t += list;
    t += after;
    // Still needed when the fixed parts alone pass the limit, since room is then 0 and the list
    // has shrunk to "..".
    return t.substr(0, kLogText);
}

void LogConversion(const JournalHeader& h, const PassOutcome& o, bool stopped) {
    std::string after = stopped ? " (διακοπή): "_cp.str() : ": "_cp.str();
    after += Number(o.changed) + " είδη #"_cp.str() + Number(o.journal);
    shell::LogEvent(LogContextNow(h), LogText("Μετατροπή ΦΠΑ "_cp, PairsText(h.pairs), after), kConversionEventCode,
                    o.changed);
}

void LogUndo(const JournalHeader& h, const UndoOutcome& u, bool stopped) {
    // An undo entry holds two journal numbers: first that of the conversion undone, at the end
    // that of the undo's own journal.
    std::string text = "Αναίρεση μετατροπής #"_cp.str() + Number(h.undoes);
    text += stopped ? " (διακοπή): "_cp.str() : ": "_cp.str();
    text += Number(u.putBack) + " είδη #"_cp.str() + Number(u.journal);
    shell::LogEvent(LogContextNow(h), text.substr(0, kLogText), kConversionEventCode, u.putBack);
}

JournalEnd EndNow(JournalOutcome outcome, std::int32_t changed, std::int32_t last, std::int32_t seen) {
    JournalEnd e;
    e.outcome = outcome;
    e.changed = changed;
    e.lastRecord = last;
    e.seen = seen;
    // The time is taken here, so EndNow has to be called when the pass is over, as part of closing
    // the journal.
    StampNow(e.date, e.time, e.seconds);
    return e;
}

// The lower-case letters of a key-form code range part that is not a bound
// left open (all 0x00 or all 0xFF) or a wildcard.
bool HasLowerCase(const ItemCodeKey& k) {
    // Open bounds and wildcards need no test of their own: 0x00, 0xFF and '*' (0x2A) lie outside
    // the ranges of IsLowerLetter.
    return std::any_of(k.begin(), k.end(), [](std::uint8_t b) { return IsLowerLetter(b); });
}

}  // namespace

std::string ItemFileBase(const ConversionState& c) {
    if (!c.itemFileBase.empty()) return c.itemFileBase;
    return appfiles::AppFilePath(appfiles::DefinitionSlot(shell::Shell().parameters.data(), 2),
                                 appfiles::App().yearNumber, true);
}

JournalHeader HeaderNow(const ConversionState& c, appfiles::AppFile& items, JournalKind kind) {
    const auto& sys = console::Sys();
    // The journal number is not filled in here; the callers set it for the log entry once the
    // journal has been created.
    JournalHeader h;
    h.kind = kind;
    h.runBy = c.runBy;
    const shell::LogContext ctx = shell::CurrentLogContext();
    h.workstation = ctx.workstation;
    h.operatorNumber = ctx.operatorNumber;
    h.company = ctx.company;
    h.workDate = sys.WorkDate();
    StampNow(h.date, h.time, h.seconds);
    h.hostUser = HostUser();
    // For the installation tool the operator name is the first 7 characters of the computer user's
    // name; hostUser keeps the full name.
    h.operatorName = c.runBy == 'A' ? h.hostUser.substr(0, 7) : ctx.operatorName;
    h.pairs = PairsOf(c);
    h.from = c.itemCodeFrom;
    h.to = c.itemCodeTo;
    h.mask = c.itemCodeMask;
    h.categories = c.itemCategorySet;
    // Read at the time of the call, so the header must be built before the pass for this to be the
    // starting count.
    h.recordsAtStart = items.Data().Count();
    h.itemFile = ItemFileBase(c);
    return h;
}

PassOutcome CountChanges(const ConversionState& mapping, appfiles::AppFile& items, ItemPassShape shape) {
    PassOutcome o;
    o.records = items.Data().Count();
    const ConversionRule rule(mapping);
    o.completed = ItemPassWith(
        mapping, items,
        [&](std::uint8_t* rec, std::int32_t n) {
            ++o.seen;
            bool in = false;
            // NewCategory also sets the flag "in", so it has to run before the flag is tested. A
            // result below 0 means no change, even for a record whose old category is in the
            // mapping; matched can therefore exceed changed.
            if (rule.NewCategory(rec, in) >= 0) ++o.changed;
            if (in) ++o.matched;
            o.lastRecord = n;
            return false;
        },
        shape, "Καταμέτρηση Ειδών Αποθήκης"_cp);
    return o;
}

PassOutcome ConvertWithJournal(ConversionState& c, appfiles::AppFile& items, ItemPassShape shape) {
    // Cleared first, so that a run that matches nothing does not keep the flag of an earlier run.
    c.itemsChanged = false;
    PassOutcome o;
    o.records = items.Data().Count();
    const ConversionRule rule(c);
    const std::string base = ItemFileBase(c);
    const JournalHeader header = HeaderNow(c, items, JournalKind::kConversion);
    ChangeJournal journal;
    bool done = false;
    // Starts as the count of records in use. The pass is given its address, and the callback reads
    // it when the first change creates the journal.
    std::int32_t visits = o.records;  // room for an entry for each
    {
        // The inner block ties this guard to the pass: it is gone before the journal is closed
        // below.
        JournalFirst first(journal);
        done = ItemPassWith(
            c, items,
            [&](std::uint8_t* rec, std::int32_t n) {
                ++o.seen;
                bool in = false;
                const int to = rule.NewCategory(rec, in);
                if (in) {
                    ++o.matched;
                    // Set for a matched record even when its category stays the same, so the name
                    // says more than the flag does.
                    c.itemsChanged = true;
                }
                if (to >= 0) {
                    if (!journal.IsOpen())
                        if (const std::uint16_t e = journal.Create(base, header, visits); e != 0) {
                            // The error is stored before the pass is left, because the code after
                            // it derives completed, the count and the journal's outcome from
                            // journalError.
                            o.journalError = e;
                            records::UfLeavePass();
                        }
                    // The entry must come before the assignment below: VatOf(rec) still gives the
                    // old category here, and a failure to note it has to stop the pass before the
                    // record is altered.
                    journal.Note(n, rec, VatOf(rec), static_cast<std::uint8_t>(to));
                    if (const std::uint16_t e = journal.Failure(); e != 0) {
                        o.journalError = e;
                        records::UfLeavePass();
                    }
                    rec[appfiles::item::kVatCategory] = static_cast<std::uint8_t>(to);
                    ++o.changed;
                }
                o.lastRecord = n;
                // True asks the pass to write the record back; unchanged records are not
                // rewritten.
                return to >= 0;
            },
            shape, {}, &visits);
    }
    o.completed = done && o.journalError == 0;
    // What reached the item file: the changes whose entries are on the
    // journal (after a journal failure the others never were written).
    if (o.journalError != 0) o.changed = journal.Written();
    if (journal.IsOpen()) {
        // A journal error outranks a stop: the pass did not complete in either case, but the
        // journal should name the cause.
        const JournalOutcome outcome = o.journalError != 0 ? JournalOutcome::kFailed
                                       : o.completed       ? JournalOutcome::kCompleted
                                                           : JournalOutcome::kStopped;
        o.journal = journal.Number();
        o.journalPath = journal.Path();
        // Close can fail after a full pass. completed then stays true while journalError is set,
        // so callers must test journalError first, as UpdateItems does. An earlier error is kept,
        // being the one that ended the pass.
        const std::uint16_t e = journal.Close(EndNow(outcome, o.changed, o.lastRecord, o.seen));
        if (e != 0 && o.journalError == 0) o.journalError = e;
        // The header was made before the journal had a number; the log entry takes a copy that
        // carries it.
        JournalHeader h = header;
        h.number = o.journal;
        LogConversion(h, o, !o.completed);
    }
    return o;
}

// --- warnings -------------------------------------------------------------------

bool RangeHasLowerCase(const ConversionState& c) {
    return HasLowerCase(c.itemCodeFrom) || HasLowerCase(c.itemCodeTo) || HasLowerCase(c.itemCodeMask);
}

bool ItemCodesHaveLowerCase(appfiles::AppFile& items) {
    records::UfDescriptor& index = items.Index(1);
    // The 16 bytes are 2 for the kind, 2 for the warehouse and 12 for the code; with another key
    // length the offsets below would not hold, and the records are read instead.
    if (index.open && records::IndexHeaderView{index.header}.KeyLength() == 16) {
        // The kind-1 keys ("01", warehouse, code) in key order.
        std::uint8_t key[16] = {'0', '1'};
        bool found = false;
        std::int32_t rec = 0;
        // The walk usually ends on an error or end-of-index result, so the caller's file status is
        // saved here and put back afterwards.
        const std::int16_t status = records::UfStatus();
        records::UfResult s = records::UfFindKey(items.IndexH(1), index, key, found, rec);
        bool lower = false;
        // The search starts at "01" followed by zero bytes, the lowest key of that kind. The walk
        // ends at the first key of another kind, at a failed read or at the first lower-case
        // letter found.
        while (s.ok() && key[0] == '0' && key[1] == '1' && !lower) {
            lower = std::any_of(key + 4, key + 16, [](std::uint8_t b) { return IsLowerLetter(b); });
            s = records::UfNextKey(items.IndexH(1), index, key, found, rec);
        }
        records::UfSetStatus(records::UfResult(status));
        return lower;
    }
    bool lower = false;
    appfiles::ItemRecord buffer;
    records::UfScanRecordsInPlace(
        items.DataH(), items.Data(), buffer.data(), appfiles::kItemRecordSize, nullptr,
        [&lower](std::uint8_t* rec, std::int32_t) {
            // The stored code is brought to key form, so that both ways of looking test the same
            // kind of bytes.
            const ItemCodeKey key = appfiles::ItemCodeKey(
                std::string_view(reinterpret_cast<const char*>(rec + appfiles::item::kCode), kCodeLength));
            lower = lower || HasLowerCase(key);
            return false;
        },
        [&lower] { return lower; });
    return lower;
}

MappingWarnings WarningsOf(const ConversionState& c, bool lowerCaseCodes) {
    MappingWarnings w;
    for (const CategoryPair& p : PairsOf(c)) {
        // The category range is tested before it indexes the rate table. Rates under 0.005 show as
        // 0.00 with two decimals: 0.004 brings the warning, 0.01 does not.
        if (p.newCategory >= 1 && p.newCategory <= 9 && std::fabs(appfiles::Params().vatRate[p.newCategory]) < 0.005)
            w.categories.push_back("ΠΡΟΣΟΧΗ : ο νέος συντελεστής "_cp.str() + Number(p.newCategory) +
                                   " έχει ποσοστό "_cp.str() + dialogs::FormatNumber(0, 2, false));
        if (p.oldCategory == p.newCategory)
            w.categories.push_back("ΠΡΟΣΟΧΗ : ο παλαιός και ο νέος συντελεστής είναι ο ίδιος ("_cp.str() +
                                   Number(p.oldCategory) + ")");
    }
    // Equal bounds give no warning, as they select a single code.
    if (records::CompareKeys(c.itemCodeFrom.data(), c.itemCodeTo.data(), kCodeLength) > 0)
        w.codes.push_back("ΠΡΟΣΟΧΗ : ο κωδικός \"Από\" είναι μετά τον κωδικό \"Εως\""_cp.str());
    if (RangeHasLowerCase(c) && !lowerCaseCodes)
        w.codes.push_back("ΠΡΟΣΟΧΗ : πεζά γράμματα σε κωδικό ή μάσκα· τα είδη έχουν κεφαλαία"_cp.str());
    return w;
}

// --- texts ------------------------------------------------------------------------

std::string CountNumber(std::int64_t n) { return dialogs::FormatNumber(static_cast<double>(n), 0, true); }

std::string MappingText(const ConversionState& mapping) { return PairsText(PairsOf(mapping)); }

bool MappingIsChain(const ConversionState& mapping) {
    const auto pairs = PairsOf(mapping);
    // Takes "1=2,2=3": the first pair's new 2 is the second's old 2, so an item moved from 1 to 2
    // would go on to 3 in a second run. Pairs such as 2=2 move nothing and do not count; a swap,
    // "1=2,2=1", does.
    for (const CategoryPair& a : pairs)
        for (const CategoryPair& b : pairs)
            if (a.newCategory != a.oldCategory && a.newCategory == b.oldCategory && b.newCategory != b.oldCategory)
                return true;
    return false;
}

std::string PreviewText(std::int32_t changes) {
    if (changes == 0) return "Δεν θα αλλάξει κανένα είδος με αυτά τα στοιχεία."_cp.str();
    if (changes == 1) return "Θα αλλάξει 1 είδος."_cp.str();
    return "Θα αλλάξουν "_cp.str() + CountNumber(changes) + " είδη."_cp.str();
}

std::string FinalText(const PassOutcome& o) {
    // Tested before changed, which is 0 here too: no matching item is a different message from
    // matching items that kept their category.
    if (o.matched == 0) return console::MessageText(kNoRecordsMessage, "");
    std::string t = "Η εργασία ολοκληρώθηκε επιτυχώς: "_cp.str();
    if (o.changed == 1) return t + "άλλαξε 1 είδος"_cp.str();
    if (o.changed == 0) return t + "δεν άλλαξε κανένα είδος"_cp.str();
    return t + "άλλαξαν "_cp.str() + CountNumber(o.changed) + " είδη"_cp.str();
}

std::string StoppedText(const ConversionState& mapping, const PassOutcome& o) {
    std::string t = "ΠΡΟΣΟΧΗ : Η μετατροπή σταμάτησε πριν από το τέλος του αρχείου.|───────   "_cp.str();
    t += o.changed == 1 ? "Άλλαξε 1 είδος"_cp.str() : "Άλλαξαν "_cp.str() + CountNumber(o.changed) + " είδη"_cp.str();
    t += ", ως την εγγραφή "_cp.str() + Number(o.lastRecord) + " από "_cp.str() + Number(o.records) +
         ".|          "_cp.str();
    // After a partial run with 7=9, finished items hold 9 and are not matched again, so a rerun
    // does the rest. In a chain the finished items would be mapped a second time, hence the advice
    // to undo first.
    if (MappingIsChain(mapping))
        t += "Η ίδια μετατροπή δεν ξανατρέχει (αλυσίδα "_cp.str() + MappingText(mapping) +
             "): αναιρέστε την και τρέξτε την από την αρχή."_cp.str();
    else
        t += "Η ίδια μετατροπή, αν ξανατρέξει, ολοκληρώνει την εργασία."_cp.str();
    return t;
}

std::string JournalFailedText(const ConversionState& mapping, const PassOutcome& o) {
    // The path is empty when the journal could not be created, so the name shown is then built
    // from the item file's.
    const std::string name =
        o.journalPath.empty() ? records::UfFileName(ItemFileBase(mapping), 0) + ".VCJ" : o.journalPath;
    std::string t = "ΠΡΟΣΟΧΗ : Το ημερολόγιο "_cp.str() + console::FileNamePart(name) + " δεν γράφεται: "_cp.str() +
                    records::OsErrorCause(o.journalError) + ".|───────   "_cp.str();
    if (o.changed == 0) return t + "Η μετατροπή δεν έγινε· δεν άλλαξε κανένα είδος."_cp.str();
    return t + "Η μετατροπή σταμάτησε στην εγγραφή "_cp.str() + Number(o.lastRecord) + ": άλλαξαν "_cp.str() +
           CountNumber(o.changed) + " είδη, όσα λέει το ημερολόγιο."_cp.str();
}

// --- undo -------------------------------------------------------------------------

UndoOutcome UndoChanges(const ConversionState& mapping, appfiles::AppFile& items, const JournalContents& j) {
    UndoOutcome u;
    // Each record once, as the journal first names it.
    std::map<std::int32_t, JournalChange> byRecord;
    // emplace keeps an entry already there, so a record noted twice, 1 to 2 and then 2 to 3, is
    // undone by its first entry alone. The map also puts the record numbers in ascending order for
    // the scan.
    for (const JournalChange& ch : j.changes) byRecord.emplace(ch.record, ch);
    std::vector<std::int32_t> chosen;
    chosen.reserve(byRecord.size());
    for (const auto& [n, ch] : byRecord) chosen.push_back(n);
    // Runs parallel to chosen; what is still false after a full pass was not handed over by the
    // scan and counts as freed.
    std::vector<bool> visited(chosen.size(), false);
    std::size_t at = 0;

    JournalHeader header = HeaderNow(mapping, items, JournalKind::kUndo);
    header.undoes = j.header.number;
    header.pairs.clear();
    // The undo's header shows the mapping reversed, 7=9 as 9=7, while the selection below is
    // copied from the journal and not from the current conversion.
    for (const CategoryPair& p : j.header.pairs) header.pairs.push_back({p.newCategory, p.oldCategory});
    header.from = j.header.from;
    header.to = j.header.to;
    header.mask = j.header.mask;
    header.categories = j.header.categories;
    const std::string base = ItemFileBase(mapping);
    ChangeJournal journal;
    std::int32_t seen = 0;
    bool done = false;
    appfiles::ProgressStart("Αναίρεση Μετατροπής Κατηγοριών"_cp, static_cast<std::int32_t>(chosen.size()));
    {
        JournalFirst first(journal);
        appfiles::ItemRecord buffer;
        done = records::UfScanRecordsInPlace(
            items.DataH(), items.Data(), buffer.data(), appfiles::kItemRecordSize, &chosen,
            [&](std::uint8_t* rec, std::int32_t n) {
                while (at < chosen.size() && chosen[at] < n) ++at;
                // The position "at" moves forward only, which relies on the scan handing over
                // records in ascending order.
                if (at < chosen.size() && chosen[at] == n) visited[at] = true;
                ++seen;
                appfiles::ProgressStep(1);
                const JournalChange& ch = byRecord.at(n);
                bool put = false;
                // Identity comes before the category: a record number reused for another item may
                // hold the same category by chance, and must not be altered.
                if (IdentOf(rec) != ch.item) {
                    u.left.push_back({ch, -2});
                } else if (VatOf(rec) == ch.after && ch.after != ch.before) {
                    if (!journal.IsOpen())
                        if (const std::uint16_t e =
                                journal.Create(base, header, static_cast<std::int32_t>(chosen.size()));
                            e != 0) {
                            u.journalError = e;
                            records::UfLeavePass();
                        }
                    // The categories are swapped against the first journal, so this entry reads
                    // from after to before. As in the conversion, it is noted before the record
                    // changes.
                    journal.Note(n, rec, ch.after, ch.before);
                    if (const std::uint16_t e = journal.Failure(); e != 0) {
                        u.journalError = e;
                        records::UfLeavePass();
                    }
                    rec[appfiles::item::kVatCategory] = ch.before;
                    ++u.putBack;
                    put = true;
                } else if (VatOf(rec) == ch.before) {
                    // For an entry 7 to 9: a record now at 9 goes back to 7, one at 7 is counted
                    // here, and one at 3 is left and listed with 3. An entry whose two categories
                    // are equal also ends here.
                    ++u.already;
                } else {
                    u.left.push_back({ch, VatOf(rec)});
                }
                u.lastRecord = n;
                return put;
            },
            records::DefaultStopCallback());
    }
    u.completed = done && u.journalError == 0;
    // Counts the entries the journal really holds, as the conversion does after a journal failure.
    if (u.journalError != 0) u.putBack = journal.Written();
    // After a stop, an unvisited record may simply not have been reached, so it is reported as
    // freed only when the pass is complete.
    if (u.completed)
        for (std::size_t i = 0; i < chosen.size(); ++i)
            if (!visited[i]) u.left.push_back({byRecord.at(chosen[i]), -1});
    // The freed records were appended last; sorting puts them among the others by record number.
    std::sort(u.left.begin(), u.left.end(),
              [](const LeftRecord& a, const LeftRecord& b) { return a.change.record < b.change.record; });
    if (journal.IsOpen()) {
        const JournalOutcome outcome = u.journalError != 0 ? JournalOutcome::kFailed
                                       : u.completed       ? JournalOutcome::kCompleted
                                                           : JournalOutcome::kStopped;
        u.journal = journal.Number();
        u.journalPath = journal.Path();
        const std::uint16_t e = journal.Close(EndNow(outcome, u.putBack, u.lastRecord, seen));
        if (e != 0 && u.journalError == 0) u.journalError = e;
        header.number = u.journal;
        LogUndo(header, u, !u.completed);
    }
    return u;
}

// --- the program's pass ------------------------------------------------------------

void UpdateItems(ConversionState& mapping, appfiles::AppFile& items, ItemPassShape shape) {
    const PassOutcome o = ConvertWithJournal(mapping, items, shape);
    // Set on both outcomes, so a good run clears the flag of an earlier failure.
    mapping.journalFailed = o.journalError != 0;
    if (o.journalError != 0) {
        console::MessageBox(JournalFailedText(mapping, o));
        return;
    }
    if (!o.completed) {
        console::MessageBox(StoppedText(mapping, o));
        return;
    }
    // Reached when the pass ran to the end and the journal closed without error; the other two
    // endings use a message box and return.
    console::StatusLine(console::kStatusWait, FinalText(o), 0);
}

// --- over the program's conversion and the company's item file ------------------

PassOutcome CountChanges(ItemPassShape shape) { return CountChanges(Conversion(), appfiles::Files().items, shape); }

PassOutcome ConvertWithJournal(ItemPassShape shape) {
    return ConvertWithJournal(Conversion(), appfiles::Files().items, shape);
}

MappingWarnings WarningsOf(bool lowerCaseCodes) { return WarningsOf(Conversion(), lowerCaseCodes); }

bool RangeHasLowerCase() { return RangeHasLowerCase(Conversion()); }

bool ItemCodesHaveLowerCase() { return ItemCodesHaveLowerCase(appfiles::Files().items); }

// Conversion() supplies who runs the undo and where its journal goes; the records, pairs and
// selection come from j.
UndoOutcome UndoChanges(const JournalContents& j) { return UndoChanges(Conversion(), appfiles::Files().items, j); }

JournalHeader HeaderNow(JournalKind kind) { return HeaderNow(Conversion(), appfiles::Files().items, kind); }

void UpdateItems(ItemPassShape shape) { UpdateItems(Conversion(), appfiles::Files().items, shape); }

}  // namespace vc::conversion
