/*
 * Lets the operator choose entries of a table group, one at a time or as a set, and add a new one
 * through a form. PickGroupEntry and AskTableSet list the records numbered g * 100 + 1 to g * 100
 * + 99 and label each with the main field that the group definition describes. A single choice
 * goes back through the keyboard queue, while a set comes back in the caller's arguments. F6 in
 * the browser leads to AddGroupEntry, which checks the form, the records and the access level
 * before an Insertion runs and writes to the tables file.
 */
#include "appfiles/table_pick.h"

#include "appfiles/table_records.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "appfiles/state.h"
#include "appfiles/table_line.h"
#include "appfiles/table_params.h"
#include "console/keys.h"
#include "console/save_area.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "dialogs/browse.h"
#include "dialogs/fields.h"
#include "dialogs/forms.h"
#include "dialogs/line_editor.h"
#include "dialogs/pick_list.h"
#include "dialogs/state.h"
#include "dialogs/text_pad.h"
#include "records/records_state.h"
#include "records/tables.h"
#include "records/uf_index.h"

namespace vc::appfiles {

namespace kc = dialogs::keycode;

namespace {

// The insertion form's record.
constexpr std::size_t kInsertSize = 162;
// Byte offsets in the form record: group number at 0, 38 bytes of definition at 2, 60 of heading
// at 40, entry number at 100, and the 60-byte line from 102 to 161. They must add up to
// kInsertSize and agree with the fields of the loaded form.
constexpr std::size_t kInsGroup = 0, kInsDefinition = 2, kInsHeading = 40, kInsNumber = 100, kInsLine = 102;

// The descriptor at record offset 44 of the definition says where the text lies. Its offset counts
// from the data area, hence the 4 added for the key. Offset and length are both cut to the table
// line, so a descriptor that points too far gives a shorter or empty string instead of a read past
// it.
std::string MainField(const records::TableRecord& rec, const records::TableRecord& def) {
    const records::TabFieldDescriptor f = records::TabDescriptorAt(def, 44);
    if (f.length == 0) return {};
    const std::size_t from = std::min<std::size_t>(f.offset, kTableLineSize);
    const std::size_t n = std::min<std::size_t>(f.length, kTableLineSize - from);
    return std::string(reinterpret_cast<const char*>(rec.data() + 4 + from), n);
}

// One run of the insertion form. Prepare must come before Run, because it fills the buffer that
// the form edits and keeps the definition and heading that the line check and the new record are
// built from.
class Insertion {
public:
    explicit Insertion(int g) : g_(g) {}

    // Returns the number of the added entry, or 0 after Esc or a failed add. A failed add also
    // closes the form, as Add has already shown its message. The saved screen area is put back and
    // freed on both ways out.
    int Run(dialogs::Form* form) {
        dialogs::Record rec{buf_.data(), buf_.size()};
        const auto& h = form->header;
        console::SavedArea* under = console::SaveArea(h.frameOn ? h.frameLeft : 0, h.frameOn ? h.frameRight : 79,
                                                      h.frameOn ? h.frameTop : 1, h.frameOn ? h.frameBottom : 23);
        dialogs::ShowForm(form, rec, true, false);
        form->SetCurrent(dialogs::FindField(form, 4));
        int result = 0;
        for (;;) {
            const std::uint8_t key = dialogs::RunForm(form, rec);
            if (key == kc::kEsc) break;
            if (key == kc::kEditDone) {
                FieldLeft(form, rec);
            } else if (key == kc::kF10) {
                // F10 writes only when a number is present and the last check of the line
                // succeeded. lineOk_ starts false, so field 5 has to be left once before anything
                // can be added.
                if (Number() != 0 && lineOk_) {
                    result = Add();
                    break;
                }
                console::StatusLine(console::kStatusWait, {}, 15);
            }
        }
        if (under) {
            console::RestoreArea(under);
            console::FreeArea(under);
        }
        return result;
    }

    // The line starts as 60 blanks rather than zeros, since it is text that goes into the record
    // as it stands. The number stays 0, which FieldLeft and Run take as not yet entered.
    bool Prepare(const records::TableRecord& def, const records::TableRecord& heading) {
        buf_.fill(0);
        PutI16(buf_.data(), kInsGroup, static_cast<std::int16_t>(g_));
        std::memcpy(buf_.data() + kInsDefinition, def.data() + 4, 38);
        std::memcpy(buf_.data() + kInsHeading, heading.data() + 4, 60);
        std::memset(buf_.data() + kInsLine, ' ', 60);
        def_ = def;
        heading_ = heading;
        return true;
    }

private:
    int Number() const { return GetI16(buf_.data(), kInsNumber); }

    void Refuse() { console::AlarmSound(); }
    // The queued Enter is what the form reads next; Refuse queues nothing, so the operator's own
    // key comes next.
    void Accept() { console::PushKeyCode(kc::kEnter); }

    // Field 4 is the number and field 5 the line. With no number yet, leaving either one is
    // refused. Number 5 of group 1 is looked up as table 105, and an existing record refuses it.
    void FieldLeft(dialogs::Form* form, dialogs::Record rec) {
        const dialogs::FormField* f = form->Current();
        if (!f || Number() == 0) {
            Refuse();
            return;
        }
        if (f->number == 4) {
            records::TableRecord probe{};
            if (records::TabLookup(Files().tables, probe, g_ * 100 + Number())) {
                console::StatusLine(console::kStatusWait, std::to_string(Number()), 7);
                Refuse();
                return;
            }
            Accept();
        } else if (f->number == 5) {
            std::string line(reinterpret_cast<const char*>(buf_.data() + kInsLine), 60);
            // CheckTableLine works on a copy of the line, and the copy is written back and
            // redisplayed even when the check fails, so buffer and screen keep showing the same
            // text.
            lineOk_ = CheckTableLine(def_.data(), line);
            std::memcpy(buf_.data() + kInsLine, line.data(), 60);
            dialogs::RedisplayField(dialogs::FindField(form, 5), rec);
            if (!lineOk_) {
                console::StatusLine(console::kStatusWait, {}, 15);
                Refuse();
                return;
            }
            Accept();
        }
    }

    // The heading record is the starting point, so the bytes after the 60 of the line keep the
    // heading's values. The key is then replaced: group 1, number 5 becomes "0105".
    int Add() {
        records::TableRecord rec = heading_;
        SetTableNumber(rec, g_ * 100 + Number());
        std::memcpy(rec.data() + 4, buf_.data() + kInsLine, 60);
        records::TablesFile& t = Files().tables;
        std::int32_t n = 0;
        const std::int16_t st = records::UfAddKeyed(t.dataHandle, t.data, t.indexHandle, t.index, n, rec.data(),
                                                    rec.size(), true, rec.data())
                                    .status();
        if (st == 0) return Number();
        // The number can still be taken here although FieldLeft looked it up, because another
        // station may have added it in between.
        if (st == records::kUfDuplicate)
            console::StatusLine(console::kStatusWait, std::to_string(Number()), 7);
        else if (st == records::kUfIndexFull || st == records::kUfFileFull)
            console::StatusLine(console::kStatusWait, "Πινάκων"_cp, 5);
        else
            console::StatusLine(console::kStatusWait,
                                "Ο Πίνακας "_cp.str() + std::to_string(g_ * 100 + Number()) +
                                    " δεν καταχωρήθηκε (σφάλμα "_cp.str() + std::to_string(st) + ")",
                                0);
        return 0;
    }

    int g_;
    std::array<std::uint8_t, kInsertSize> buf_{};
    records::TableRecord def_{}, heading_{};
    bool lineOk_ = false;
};

// Types the number and Enter into the keyboard queue.
void TypeNumber(int n) {
    // PushKeyCode puts a key in front of those already waiting, so the keys go in backwards. For
    // 12 the pushes are Enter, 2, 1, and they are read as 1, 2, Enter.
    console::PushKeyCode(kc::kEnter);
    const std::string digits = std::to_string(n);
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) console::PushKeyCode(static_cast<std::uint8_t>(*it));
}

}  // namespace

// The checks run in order and the first that fails gives its message. A level above 0 is always
// refused, level 0 is refused when the definition forbids on-line insertion, and a level below 0
// passes both tests. Group 3 needs its definition in table 3 and its heading in table 300.
int AddGroupEntry(int g) {
    console::StatusLine(console::kStatusMessage, {}, 18);
    const std::string previous = dialogs::OpenFormsName();
    dialogs::OpenFormsFile("");
    int result = 0;
    dialogs::Form* form = nullptr;
    records::TableRecord def{}, heading{};
    const int level = console::Sys().AccessLevel();
    // Every way that ends without the form says why.
    auto refuse = [](const std::string& why) { console::StatusLine(console::kStatusWait, why, 0); };
    if (!dialogs::OpenFormsFile("FL00") || !dialogs::LoadForm(9901, 4, form)) {
        refuse("Δεν υπάρχει η φόρμα καταχώρησης πινάκων (FL00 9901-4)"_cp);
    } else if (!records::TabLookup(Files().tables, def, g)) {
        refuse("Δεν υπάρχει ο ορισμός της ομάδας πινάκων "_cp.str() + std::to_string(g));
    } else if (level > 0) {
        console::StatusLine(console::kStatusWait, {}, 20);
    } else if (level == 0 && NoOnlineInsert(def.data())) {
        console::StatusLine(console::kStatusWait, "Δεν επιτρέπονται On line εισαγωγές στον Πίνακα"_cp, 0);
    } else if (!records::TabLookup(Files().tables, heading, g * 100)) {
        refuse("Δεν υπάρχει η επικεφαλίδα "_cp.str() + std::to_string(g * 100) + " της ομάδας πινάκων "_cp.str() +
               std::to_string(g));
    } else {
        console::StatusLine(console::kStatusClear, {}, 0);
        Insertion ins(g);
        ins.Prepare(def, heading);
        result = ins.Run(form);
        // A VAT category added here has its rate at once, as if it had
        // been there when the parameters were loaded.
        if (result != 0 && g == 1) LoadVatRates(TablesFileWalk(Files().tables));
    }
    // Reached on every path, so the forms file that was open at entry is opened again even after a
    // refusal.
    dialogs::ReleaseForms();
    if (!previous.empty()) dialogs::OpenFormsFile(previous);
    console::StatusLine(console::kStatusClear, {}, 0);
    return result;
}

namespace {

// The browser's walk over the keys of the tables file, reading into rec.
dialogs::BrowseWalk TablesBrowseWalk(records::TablesFile& t, records::TableRecord& rec) {
    // The walk holds references to the tables file and to rec, so both must outlive it. Each
    // successful read replaces the contents of rec.
    dialogs::BrowseWalk w;
    auto step = [&t](auto op) {
        return [&t, op](std::string& key, std::int32_t& n) {
            // The index calls work on a four-byte key in place. It is copied in, and the key they
            // stop at is copied back for the next step. Only the status decides success; found is
            // not looked at, so a seek may land on a neighbouring key.
            std::array<char, 4> k{};
            std::memcpy(k.data(), key.data(), std::min<std::size_t>(key.size(), 4));
            bool found = false;
            if (!op(t.indexHandle, t.index, k.data(), found, n).ok()) return false;
            key.assign(k.data(), 4);
            return true;
        };
    };
    w.seek =
        step([](auto& h, auto& d, void* k, bool& f, std::int32_t& n) { return records::UfFindKey(h, d, k, f, n); });
    w.next =
        step([](auto& h, auto& d, void* k, bool& f, std::int32_t& n) { return records::UfNextKey(h, d, k, f, n); });
    w.prev =
        step([](auto& h, auto& d, void* k, bool& f, std::int32_t& n) { return records::UfPrevKey(h, d, k, f, n); });
    w.read = [&t, &rec](std::int32_t n) {
        return records::UfReadRec(t.dataHandle, t.data, n, rec.data(), rec.size(), false).ok();
    };
    return w;
}

}  // namespace

void PickGroupEntry(int g, std::string_view title, const std::uint8_t* definition,
                    const std::function<bool(int table)>& filter) {
    records::TableRecord def{};
    std::memcpy(def.data(), definition, def.size());
    const records::TabFieldDescriptor main = records::TabDescriptorAt(def, 44);
    // The 6 added columns are the three-digit number and the " : " that lineOf puts before the
    // text.
    const int width = main.length == 0 ? 66 : main.length + 6;
    records::TableRecord rec{};
    dialogs::BrowseOptions o;
    // For group 1 the keys run from "0101" to "0199" with the mask "01**", which leaves out the
    // heading, table 100.
    const auto from = records::TabCodeKey(g * 100 + 1), to = records::TabCodeKey(g * 100 + 99);
    o.keyFrom.assign(from.data(), 4);
    o.keyTo.assign(to.data(), 4);
    o.keyMask = o.keyFrom.substr(0, 2) + "**";
    // Builds the line from rec, which the walk's read has filled for the current record. Returning
    // false leaves out an entry that the filter rejects.
    o.lineOf = [&](std::string& line) {
        const int n = TableNumberOf(rec.data());
        if (filter && !filter(n)) return false;
        char num[8];
        std::snprintf(num, sizeof num, "%3d", n % 100);
        line = std::string(num) + " : " + MainField(rec, def);
        return true;
    };
    o.exitKeys.Add(kc::kF6);
    // A narrow list gets the fixed columns 50 to 76. A wider one starts at 40, so a width of 30
    // ends at column 70.
    o.left = width < 27 ? 50 : 40;
    o.right = width < 27 ? 76 : width + 40;
    o.top = 7;
    o.bottom = 19;
    o.title = std::string(title.substr(0, 80));
    const dialogs::BrowseResult r = dialogs::BrowseRecords(TablesBrowseWalk(Files().tables, rec), o);
    if (r.key == kc::kEnter) {
        // The chosen record is read again because rec holds whichever record the browser read
        // last.
        records::TablesFile& t = Files().tables;
        if (records::UfReadRec(t.dataHandle, t.data, r.record, rec.data(), rec.size(), false).ok())
            TypeNumber(TableNumberOf(rec.data()) % 100);
    } else if (r.key == kc::kF6) {
        if (const int n = AddGroupEntry(g); n != 0) TypeNumber(n);
    }
}

// A typed answer is returned without opening the list. Esc returns false, and so does F7 when the
// text held so far is not a valid set.
bool AskTableSet(std::string_view prompt, dialogs::CharSet& set, int column, std::string& text,
                 const std::uint8_t* definition, int g, int highest, int lowest, int width, int row) {
    dialogs::DialogsState& ds = dialogs::Dialogs();
    // These flags are shared by all dialogs, so they are switched on for this one field and off
    // again straight after it.
    ds.escEndsInput = true;
    ds.listKeyEndsInput = true;
    console::StatusLine(console::kStatusUntilKey, "(F7 για ανεύρεση)"_cp, 0);
    const int count = dialogs::SetField(prompt, set, column, row, width, lowest, highest, text);
    ds.escEndsInput = false;
    ds.listKeyEndsInput = false;
    const bool f7 = ds.lastInputKey == kc::kF7;
    if (ds.inputAborted && !f7) return false;
    dialogs::CharSet current;
    if (f7) {
        // The list starts from the answer held so far.
        if (!text.empty() && !dialogs::TextToSet(text, lowest, highest, current).valid) return false;
    } else if (count > 0) {
        text = dialogs::SetToText(set, false);
        return true;
    }
    records::TableRecord def{};
    std::memcpy(def.data(), definition, def.size());
    std::int32_t mark = 0;
    // The list is built on the marked heap and given back as a whole by ReleaseHeap. No return may
    // be placed between the two calls.
    MarkHeap(mark);
    dialogs::List* list = dialogs::ListNew(0);
    // The bounds are held to 1 and 99, so the walk stays inside the group. With group 2 and limits
    // 0 to 255 it covers tables 201 to 299.
    TablesFileWalk(Files().tables)(g * 100 + std::max(1, lowest), g * 100 + std::min(99, highest),
                                   [&](const std::uint8_t* r) {
                                       records::TableRecord rec;
                                       std::memcpy(rec.data(), r, rec.size());
                                       const int n = TableNumberOf(r) % 100;
                                       char num[8];
                                       std::snprintf(num, sizeof num, "%02d", n);
                                       dialogs::ListAdd(list, std::string(num) + " : " + MainField(rec, def),
                                                        current.Has(static_cast<std::uint8_t>(n)) ? n : 0);
                                   });
    const int lines = list->count;
    bool ok = false;
    // Emptied before the list is shown, so giving up in the list leaves the caller with an empty
    // set and empty text.
    set = dialogs::CharSet{};
    text.clear();
    if (lines > 0) {
        std::string chosen;
        const std::int32_t marked =
            dialogs::PickFromList(list, "Επιλογή"_cp, -lines, 47, 5, std::min(21, lines + 8), chosen);
        // A list of one line needs no mark: a result of 0 marked items then counts as choosing
        // that line.
        const bool one = lines == 1 && marked == 0;
        if (marked > 0 || one) {
            for (dialogs::ListItem* it = list->first; it; it = it->next) {
                if (!one && it->value == 0) continue;
                const std::string_view t = it->text.view();
                if (t.size() >= 3) set.Add(static_cast<std::uint8_t>((t[1] - '0') * 10 + (t[2] - '0')));
            }
            text = dialogs::SetToText(set, false);
            ok = true;
        }
    }
    ReleaseHeap(mark);
    if (!ok) return false;
    // Shows the list's answer in the input field, just after the prompt; the padding wipes what
    // was typed there before.
    console::WriteText(dialogs::PadRight(text, ' ', width), column + static_cast<int>(prompt.size()), row, 0);
    return true;
}

}  // namespace vc::appfiles
