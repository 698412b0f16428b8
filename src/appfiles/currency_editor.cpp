/*
 * Lets the operator edit the currency table on a paged form and writes it back to the currency
 * file, keeping a matching text line for each currency in the tables file. Editor holds the
 * records in use packed in rows; a page of them is copied to a form buffer, edited, and copied
 * back after each run of the form, so checks and saving work from the rows alone. Before a check
 * or a save the rows are put back in code order. F6 opens RoundingForm, which reads and writes its
 * own file independently of the table's save.
 */
#include "appfiles/currency_editor.h"

#include "appfiles/table_records.h"

#include <array>
#include <cstring>

#include "appfiles/currency_file.h"
#include "appfiles/indicative_prices.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "appfiles/year_data.h"
#include "console/keys.h"
#include "console/message_box.h"
#include "console/save_area.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"
#include "dialogs/forms.h"
#include "dialogs/line_editor.h"
#include "dialogs/numbers.h"
#include "dialogs/text_pad.h"
#include "platform/files.h"
#include "records/records_state.h"
#include "records/tables.h"
#include "records/uf_index.h"

namespace vc::appfiles {

namespace kc = dialogs::keycode;

// The offset is that of the field in the 64-byte record. A code can be typed only while it is 0,
// and nothing else in the row opens until it has one. Euro (13) and zone (14) exclude each other:
// with byte 14 set, 15 and 23 open unless byte 57 locks them, while 13, 25, the three rates and
// the rate date close.
bool CurrencyColumnEditable(const CurrencyRecord& r, int off) {
    const auto& R = r.bytes;
    if (off == 0) return R[0] == 0;
    if (R[0] == 0) return false;
    switch (off) {
        case 13:
            return R[14] == 0 && R[55] == 0 && R[56] == 0 && R[58] == 0;
        case 14:
            return R[13] == 0 && R[57] == 0;
        case 15:
        case 23:
            return R[14] != 0 && R[57] == 0;
        case 25:
            return R[13] == 0 && R[14] == 0;
        case 27:
        case 35:
        case 43:
        case 53:
            return R[14] == 0;
        case 56:
            return R[13] == 0 && R[59] == 0;
        default:
            return true;  // name, decimals, byte 60
    }
}

// Fixed places in 60 characters: name at 0, rate date at 13, then right-aligned the word at 22 and
// the rates at 26, 37 and 48, with the decimals digit at 59. A date of 0 leaves its place blank.
std::string CurrencyTableLine(const CurrencyRecord& r) {
    std::string line(60, ' ');
    line.replace(0, 12, std::string(r.Name()));
    if (r.RateDate() != 0) line.replace(13, 8, dialogs::DateToText(r.RateDate(), false));
    auto right = [&line](std::size_t at, std::size_t width, const std::string& t) {
        // Text too wide for its place loses its leading characters: 12345 in width 3 becomes 345,
        // while 1 at place 22 lands on position 24. The replacement is as long as what it
        // replaces, so the line stays 60 long.
        const std::string s = t.size() > width ? t.substr(t.size() - width) : t;
        line.replace(at + width - s.size(), s.size(), s);
    };
    right(22, 3, std::to_string(r.EmuWord()));
    right(26, 10, dialogs::FormatNumber(GetF64(r.bytes.data(), cur::kRate1), 4, false));
    right(37, 10, dialogs::FormatNumber(GetF64(r.bytes.data(), cur::kRate2), 4, false));
    right(48, 10, dialogs::FormatNumber(GetF64(r.bytes.data(), cur::kRate3), 4, false));
    line[59] = static_cast<char>('0' + (r.Decimals() % 10 + 10) % 10);
    return line;
}

namespace {

constexpr int kRowsPerPage = 5, kPages = 20, kColumns = 14;
// Record offset behind each of a row's 14 fields, in field number order. It must follow the form,
// since MarkRow and FieldLeft turn field numbers into offsets through it.
constexpr int kColumnOffset[kColumns] = {0, 1, 13, 14, 15, 25, 35, 43, 23, 51, 27, 53, 56, 60};

// Finds a table of the tables file with its record number.
bool FindTable(int number, records::TableRecord& rec, std::int32_t& at) {
    records::TablesFile& t = Files().tables;
    auto key = records::TabCodeKey(number);
    // The find is given key itself, so a copy is kept; a result whose key differs from the one
    // asked for counts as not found.
    const auto want = key;
    bool found = false;
    const records::UfResult s = records::UfFindRead(t.dataHandle, t.data, t.indexHandle, t.index, key.data(),
                                                    rec.data(), rec.size(), at, false, found);
    return found && s.ok() && key == want;
}

// The rounding differences form (6300-2): eleven currencies a page.
class RoundingForm {
public:
    RoundingForm(const CurrencyTable& names) : names_(names) {}

    void Run() {
        if (!ReadRoundingDifferences(diff_, "Διαφ. Στρογγυλοποίησης Νομισμάτων (R)"_cp)) return;
        dialogs::Form* form = nullptr;
        if (!dialogs::LoadForm(6300, 2, form)) return;
        console::SavedArea* under = console::SaveArea(0, 79, 0, 23);
        int page = 0;
        Show(form, page);
        for (;;) {
            const std::uint8_t key = dialogs::RunForm(form, Rec());
            // The page is stored before the key is acted on, because Show refills the buffer and
            // F10 writes from diff_. Esc leaves without writing, so the stored changes are
            // dropped.
            Store(page);
            if (key == kc::kEsc) break;
            if (key == kc::kPgDn || key == kc::kPgUp) {
                // Here kPages is the class's own 9, not the 20 outside: PgUp on page 0 gives (0 +
                // 8) % 9 = 8, the last page.
                page = (page + (key == kc::kPgDn ? 1 : kPages - 1)) % kPages;
                Show(form, page);
            } else if (key == kc::kF10) {
                Write();
                break;
            }
        }
        console::RestoreArea(under);
        console::FreeArea(under);
    }

private:
    static constexpr int kRows = 11, kPages = 9;
    dialogs::Record Rec() { return {rec_.data(), rec_.size()}; }
    int Code(int page, int r) const { return page * kRows + r + 1; }

    void Show(dialogs::Form* form, int page) {
        rec_.fill(0);
        for (int r = 0; r < kRows; ++r) {
            const int n = Code(page, r);
            const CurrencyRecord& c = names_[static_cast<std::size_t>(n - 1)];
            // Each 24-byte row holds the code at 0, the name at 2 and the 8-byte difference at 16,
            // the only part Store copies back.
            PutI16(rec_.data(), 24 * static_cast<std::size_t>(r), static_cast<std::int16_t>(n));
            std::memcpy(rec_.data() + 24 * r + 2, c.Name().data(), 12);
            std::memcpy(rec_.data() + 24 * r + 16, diff_.data() + 8 * (n - 1), 8);
            if (dialogs::FormField* f = dialogs::FindField(form, 3 * r + 3)) f->skip = c.Code() == n ? 0 : 1;
        }
        dialogs::ShowForm(form, Rec(), true, false);
    }
    void Store(int page) {
        for (int r = 0; r < kRows; ++r)
            std::memcpy(diff_.data() + 8 * (Code(page, r) - 1), rec_.data() + 24 * r + 16, 8);
    }
    void Write() {
        platform::FileHandle h = 0;
        std::uint16_t done = 0;
        const bool ok = OpenRoundingDifferences(records::OpenMode::kExclusive, h) &&
                        platform::OsWrite(h, diff_.data(), 0, done, static_cast<std::uint16_t>(diff_.size())) == 0;
        platform::OsCloseGuarded(h);
        if (!ok)
            console::StatusLine(console::kStatusWait, "Διαφ. Στρογγυλοποίησης Νομισμάτων (W)"_cp, 16);
        else
            Currency().rounding = diff_;
    }

    const CurrencyTable& names_;
    std::array<std::uint8_t, kRoundingFileSize> diff_{};
    std::array<std::uint8_t, 24 * kRows> rec_{};
};

// One editing session. The currency file stays open in exclusive mode from Run's start to its end,
// so the reads and writes in between reuse that handle and take no record lock.
class Editor {
public:
    bool Run() {
        CloseCurrencies();
        if (!OpenCurrencies(records::OpenMode::kExclusive)) return false;
        int next = 0;
        for (int n = 1; n <= kCurrencyCount; ++n) {
            CurrencyRecord r;
            // Records in use are packed to the front: codes 3 and 7 alone fill rows 0 and 1. The
            // slot a record came from is not kept, only its code.
            if (ReadCurrency(r, n, false)) rows_[static_cast<std::size_t>(next++)] = r;
        }
        const std::string previous = dialogs::OpenFormsName();
        dialogs::OpenFormsFile("");
        dialogs::Form* form = nullptr;
        bool saved = false;
        if (dialogs::OpenFormsFile("FL616") && dialogs::LoadForm(6300, 1, form)) saved = Loop(form);
        dialogs::ReleaseForms();
        if (!previous.empty()) dialogs::OpenFormsFile(previous);
        CloseCurrencies();
        return saved;
    }

private:
    dialogs::Record PageRec() { return {page_.data(), page_.size()}; }
    CurrencyRecord& Row(int r) { return rows_[static_cast<std::size_t>(pageNo_ * kRowsPerPage + r)]; }

    void Load() {
        for (int r = 0; r < kRowsPerPage; ++r) std::memcpy(page_.data() + 64 * r, Row(r).bytes.data(), 64);
    }
    void Store() {
        for (int r = 0; r < kRowsPerPage; ++r) std::memcpy(Row(r).bytes.data(), page_.data() + 64 * r, 64);
    }
    void MarkRow(dialogs::Form* form, int r) {
        for (int c = 0; c < kColumns; ++c) {
            // Fields are numbered from 1 across the rows, 14 to a row: row 1, column 2 is field
            // 17, the euro flag of the page's second row.
            dialogs::FormField* f = dialogs::FindField(form, r * kColumns + c + 1);
            if (f) f->skip = CurrencyColumnEditable(Row(r), kColumnOffset[c]) ? 0 : 1;
        }
    }
    void Show(dialogs::Form* form) {
        Load();
        for (int r = 0; r < kRowsPerPage; ++r) MarkRow(form, r);
        dialogs::ShowForm(form, PageRec(), true, false);
        console::StatusLine(console::kStatusMessage, "(F6 για καταχώρηση Διαφορών Στρογγυλοποίησης)"_cp, 0);
    }

    // A field was left: its check, then the row's editable columns again.
    bool FieldLeft(dialogs::Form* form) {
        const dialogs::FormField* f = form->Current();
        if (!f) return true;
        const int r = (f->number - 1) / kColumns, c = (f->number - 1) % kColumns;
        CurrencyRecord& row = Row(r);
        // Runs only on leaving the code field. A row still at 0 is not compared, so empty rows do
        // not clash, and the address test keeps a row from matching itself.
        if (kColumnOffset[c] == 0 && row.Code() != 0) {
            for (int i = 0; i < kCurrencyCount; ++i) {
                const CurrencyRecord& o = rows_[static_cast<std::size_t>(i)];
                if (&o != &row && o.Code() == row.Code()) {
                    console::StatusLine(console::kStatusWait, "Ο κωδικός υπάρχει ήδη"_cp, 0);
                    return false;
                }
            }
            if (row.Code() > 99) return false;
        }
        if (kColumnOffset[c] == 51 && (row.Decimals() > 5 || row.Decimals() < 0)) {
            console::StatusLine(console::kStatusWait, "Τα δεκαδικά πρέπει να είναι μέσα στα όρια (0-5)"_cp, 0);
            return false;
        }
        // A value just accepted can open or close other columns of the row, as when a first code
        // frees the name.
        MarkRow(form, r);
        return true;
    }

    // The place follows the code, not the row: code 7 typed in the first row goes to index 6. Rows
    // without a valid code are left out, and places that no row fills stay zero.
    CurrencyTable BySlot() const {
        CurrencyTable t{};
        for (const CurrencyRecord& r : rows_)
            if (r.Code() >= 1 && r.Code() <= 99) t[static_cast<std::size_t>(r.Code() - 1)] = r;
        return t;
    }

    bool Save() {
        CurrencyTable t = BySlot();
        // A zone currency's word at 25 cannot be edited, so it is set to 1 here, in the copy that
        // gets written.
        for (CurrencyRecord& r : t)
            if (r.Code() != 0 && r.InEmu()) r.SetEmuWord(1);
        records::TablesFile& tf = Files().tables;
        for (int n = 1; n <= kCurrencyCount; ++n) {
            const CurrencyRecord& r = t[static_cast<std::size_t>(n - 1)];
            if (!WriteCurrency(r, n)) return false;
            if (!tf.data.open) continue;
            records::TableRecord rec{};
            std::int32_t at = 0;
            const bool exists = FindTable(6300 + n, rec, at);
            // An unused code gets no new table, but one that exists is still rewritten from the
            // zero record.
            if (!exists && r.Code() != n) continue;
            if (!exists) rec = NewTableRecord(6300 + n);
            const std::string line = CurrencyTableLine(r);
            std::memcpy(rec.data() + 4, line.data(), 60);
            const records::UfResult s =
                exists ? records::UfWriteRec(tf.dataHandle, tf.data, at, rec.data(), rec.size(), false)
                       : records::UfAddKeyed(tf.dataHandle, tf.data, tf.indexHandle, tf.index, at, rec.data(),
                                             rec.size(), true, rec.data());
            if (!s.ok()) {
                console::StatusLine(console::kStatusWait,
                                    std::string("Πρόβλημα "_cp) + std::to_string(s.status()) +
                                        std::string(" κατά την ενημέρωση του αρχείου Πινάκων"_cp),
                                    0);
                return false;
            }
        }
        records::TableRecord def{};
        std::int32_t at = 0;
        if (tf.data.open && FindTable(63, def, at) && (def[42] & 1) == 0) {
            def[42] |= 1;
            (void)records::UfWriteRec(tf.dataHandle, tf.data, at, def.data(), def.size(), false);
        }
        console::StatusLine(console::kStatusWait, {}, 12);
        return true;
    }

    bool Loop(dialogs::Form* form) {
        Show(form);
        for (;;) {
            const std::uint8_t key = dialogs::RunForm(form, PageRec());
            // The form edits only page_, so the rows are brought up to date before any key is
            // handled.
            Store();
            if (key == kc::kEditDone) {
                if (FieldLeft(form))
                    console::PushKeyCode(kc::kEnter);
                else
                    console::AlarmSound();
            } else if (key == kc::kPgDn || key == kc::kPgUp) {
                pageNo_ = (pageNo_ + (key == kc::kPgDn ? 1 : kPages - 1)) % kPages;
                Show(form);
            } else if (key == kc::kF6) {
                const CurrencyTable names = BySlot();
                RoundingForm(names).Run();
                Show(form);
            } else if (key == kc::kEsc) {
                return false;
            } else if (key == kc::kF10) {
                const std::string fault = CheckCurrencyTable(BySlot());
                if (!fault.empty()) {
                    console::MessageBox(fault);
                    Show(form);
                    continue;
                }
                return Save();
            }
        }
    }

    // One row more than there are codes, so that 20 pages of 5 are all backed: the last, row 4 of
    // page 19, is index 99.
    std::array<CurrencyRecord, kCurrencyCount + 1> rows_{};
    std::array<std::uint8_t, 64 * kRowsPerPage> page_{};
    int pageNo_ = 0;
};

}  // namespace

bool EditCurrencies() { return Editor().Run(); }

}  // namespace vc::appfiles
