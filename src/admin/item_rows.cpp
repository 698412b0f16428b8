/*
 * Checks the rows of a CSV file, turns good ones into item records, and turns records back into
 * export fields. The header is first resolved into column positions, and each row is then read by
 * those positions, so Header has to succeed before Row or the column look-ups are used. Codes that
 * repeat are found only after the rows were read, by walking sorted entries in key order, against
 * each other or against keys the caller supplies. Problems are appended to vectors passed by
 * reference, and success is judged by whether anything was added, not by whether the vector is
 * empty.
 */
#include "admin/item_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "admin/entry_sort.h"
#include "admin/text_args.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/text_pad.h"
#include "platform/host_locale.h"

namespace vc::admin {

using platform::Words;

namespace {

constexpr double kMaxPrice = 999999999999.0;
// Bytes that a record of the current version holds from its upgrade steps.
constexpr std::size_t kVersionValueAt = 2225;

// The order counts twice: it matches kColumnNames entry by entry, and the required columns stand
// first, since kRequiredColumns cuts the list after kVat.
enum Column { kCode, kDescription, kCategory, kVat, kAltCode, kWholesale, kRetail, kColumnCount };
const char* const kColumnNames[kColumnCount] = {"code",     "description", "category", "vat",
                                                "alt_code", "wholesale",   "retail"};
constexpr int kRequiredColumns = 4;

// Where a problem lies: the line and the column (the field, from 1), and
// the character of the line (from 1) when it is one inside the field.
std::string At(std::size_t line, std::size_t field, std::size_t character = 0) {
    std::string at =
        Words("γραμμή ", "line ") + std::to_string(line) + Words(", στήλη ", ", column ") + std::to_string(field);
    if (character != 0) at += Words(", χαρακτήρας ", ", character ") + std::to_string(character);
    return at + ": ";
}

// Column positions of the header; problems for unknown or missing names.
std::vector<int> HeaderColumns(const CsvRecord& header, std::vector<RowProblem>& problems) {
    // -1 marks a column the header does not have. It may remain for the optional ones, and Text
    // and Price test for it.
    std::vector<int> where(kColumnCount, -1);
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name = dialogs::Trim(header.fields[i]);
        int found = -1;
        for (int c = 0; c < kColumnCount; ++c)
            if (name == kColumnNames[c]) found = c;
        // The test for an unknown name comes first, so that -1 is never used as an index. Of a
        // repeated name the first position is kept: with "code,code" the code is field 0 and the
        // problem names column 2.
        if (found < 0 || where[static_cast<std::size_t>(found)] >= 0)
            problems.push_back({header.line, At(header.line, i + 1) +
                                                 Words("άγνωστη ή διπλή στήλη \"", "unknown or repeated column \"") +
                                                 name + "\""});
        else
            where[static_cast<std::size_t>(found)] = static_cast<int>(i);
    }
    for (int c = 0; c < kRequiredColumns; ++c)
        if (where[static_cast<std::size_t>(c)] < 0)
            problems.push_back({header.line, Words("γραμμή ", "line ") + std::to_string(header.line) +
                                                 Words(": λείπει η στήλη ", ": the column is missing: ") +
                                                 kColumnNames[c]});
    return where;
}

// The text without blanks at either end.
std::string_view Blankless(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

// The name of a field in both languages, made into words only for a
// problem (most rows have none, and a row's names are many).
struct FieldName {
    std::string_view greek, english;
    std::string Text() const { return Words(greek, english); }
};

// Reads the fields of one row and goes on after a problem, so that a row reports all its bad
// fields at once. It holds references only: the record, the positions and the problem list must
// outlive it.
class RowReader {
public:
    RowReader(const CsvRecord& rec, const std::vector<int>& where, std::vector<RowProblem>& problems)
        : rec_(rec), where_(where), problems_(problems) {}

    bool Ok() const { return ok_; }

    // The field in code page 737 into cp (empty when the column is not there).
    void Text(Column c, std::size_t maxLength, FieldName what, std::string& cp) {
        // Cleared first, so that a row object used again does not keep an earlier text when the
        // column is missing or the field fails.
        cp.clear();
        const int i = where_[static_cast<std::size_t>(c)];
        if (i < 0) return;
        const std::string& field = rec_.fields[static_cast<std::size_t>(i)];
        // Printable ASCII is the same bytes in code page 737.
        bool plain = true;
        for (const unsigned char ch : field) plain = plain && ch >= 0x20 && ch < 0x7F;
        if (plain) {
            cp.assign(field);
        } else {
            CsvError err;
            // On failure err.column carries the character's place in the line, which At adds to
            // the message. The text is emptied so that no half-converted value stays in the row.
            if (!CsvFieldToCp737(rec_, static_cast<std::size_t>(i), cp, &err)) {
                Fail(i, err.what, err.column);
                cp.clear();
                return;
            }
            for (unsigned char ch : cp)
                if (ch < 0x20) {
                    Fail(i, what.Text() + Words(": χαρακτήρας ελέγχου", ": a control character"));
                    cp.clear();
                    return;
                }
        }
        // Measured after the conversion, where a character is one byte, so the limit counts
        // characters whatever length they had in the CSV field. The long text stays in cp, but the
        // row is refused through ok_.
        if (cp.size() > maxLength)
            Fail(i, what.Text() + Words(": έως ", ": at most ") + std::to_string(maxLength) +
                        Words(" χαρακτήρες (δόθηκαν ", " characters (given ") + std::to_string(cp.size()) + ")");
    }

    // The checks' messages begin with the name they are given: the name
    // goes in front of one only when there is a problem.
    int Whole(Column c, int min, int max, FieldName what) {
        // There is no test for -1 here, unlike in Text and Price: this may be called only for
        // required columns, whose presence Header has checked.
        const int i = where_[static_cast<std::size_t>(c)];
        try {
            return WholeNumber(Blankless(rec_.fields[static_cast<std::size_t>(i)]), min, max, {});
        } catch (const std::exception& e) {
            Fail(i, what.Text() + e.what());
            return 0;
        }
    }

    double Price(Column c, FieldName what) {
        const int i = where_[static_cast<std::size_t>(c)];
        // A missing price column and a blank field both give 0 without a problem.
        if (i < 0) return 0;
        const std::string_view t = Blankless(rec_.fields[static_cast<std::size_t>(i)]);
        if (t.empty()) return 0;
        try {
            return DecimalNumber(t, kMaxPrice, {});
        } catch (const std::exception& e) {
            Fail(i, what.Text() + e.what());
            return 0;
        }
    }

    // A problem of field i (from 0); character: of the line, inside it.
    void Fail(int i, const std::string& what, std::size_t character = 0) {
        problems_.push_back({rec_.line, At(rec_.line, static_cast<std::size_t>(i) + 1, character) + what});
        ok_ = false;
    }

private:
    const CsvRecord& rec_;
    const std::vector<int>& where_;
    std::vector<RowProblem>& problems_;
    bool ok_ = true;
};

// At least two decimals, more when the value has them (up to six).
std::string Number(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6f", v);
    // Zeros are dropped from the end until the point is third from last: "12.500000" becomes
    // "12.50", and "0.125000" becomes "0.125" because its last digit is not a zero.
    std::string s = b;
    while (s.size() > 3 && s.back() == '0' && s[s.size() - 3] != '.') s.pop_back();
    return s;
}

// Takes off both blanks and zero bytes, so a field padded either way reads the same. Leading
// blanks stay, and a field of padding alone gives an empty string.
std::string Trimmed(std::string_view fixed) {
    std::size_t n = fixed.size();
    while (n > 0 && (fixed[n - 1] == ' ' || fixed[n - 1] == '\0')) --n;
    return std::string(fixed.substr(0, n));
}

}  // namespace

// The positions and the column count are replaced even when the header is refused. Only problems
// added by this call make it false.
bool ItemRowChecker::Header(const CsvRecord& header, std::vector<RowProblem>& problems) {
    const std::size_t before = problems.size();
    where_ = HeaderColumns(header, problems);
    columns_ = header.fields.size();
    return problems.size() == before;
}

std::size_t ItemRowChecker::CodeColumn(const CsvRecord&) const { return static_cast<std::size_t>(where_[kCode]) + 1; }

std::size_t ItemRowChecker::AltCodeColumn(const CsvRecord&) const {
    const int i = where_[kAltCode];
    return i < 0 ? 0 : static_cast<std::size_t>(i) + 1;
}

bool ItemRowChecker::Row(const CsvRecord& rec, ItemRow& row, std::vector<RowProblem>& problems) const {
    // This has to come before any field is read: RowReader indexes fields by the header's
    // positions without a bounds check, and a short row would be read past its end.
    if (rec.fields.size() != columns_) {
        problems.push_back(
            {rec.line, Words("γραμμή ", "line ") + std::to_string(rec.line) + ": " + std::to_string(rec.fields.size()) +
                           Words(" στήλες αντί για ", " columns instead of ") + std::to_string(columns_)});
        return false;
    }
    RowReader in(rec, where_, problems);
    row.line = rec.line;
    in.Text(kCode, appfiles::item::kCodeLen, {"κωδικός", "code"}, row.code);
    in.Text(kDescription, appfiles::item::kIndexTextLen, {"περιγραφή", "description"}, row.description);
    row.category = in.Whole(kCategory, 1, 99, {"κατηγορία", "category"});
    row.vat = in.Whole(kVat, 1, 9, {"κατηγορία ΦΠΑ", "VAT category"});
    in.Text(kAltCode, appfiles::item::kCodeLen, {"εναλλακτικός κωδικός", "alternative code"}, row.altCode);
    row.wholesale = in.Price(kWholesale, {"τιμή χονδρικής", "wholesale price"});
    row.retail = in.Price(kRetail, {"τιμή λιανικής", "retail price"});
    // Looked at only while the row has no problem, since a code that failed conversion was emptied
    // and would be reported twice. Blanks are ignored for this test only; row.code keeps them.
    if (in.Ok() && Blankless(row.code).empty()) in.Fail(where_[kCode], Words("κωδικός: κενός", "code: empty"));
    if (!in.Ok()) return false;
    // An alternative code of blanks becomes an empty string, so that ItemCodes::Add and
    // ItemRecordFieldsInto can take empty to mean that there is none.
    if (Blankless(row.altCode).empty()) row.altCode.clear();
    return true;
}

// --- codes in key order -----------------------------------------------------

namespace {

// An entry: the key of index 1 (16 bytes), the line (big-endian, so that
// equal keys come in the order of their lines), the column, the text.
constexpr std::size_t kKey = 16, kLineAt = 16, kColumnAt = 20, kTextLenAt = 24, kTextAt = 25;
constexpr std::size_t kEntry = kTextAt + appfiles::item::kCodeLen;

void PutBig32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
std::uint32_t GetBig32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// A view of an entry laid out by ItemCodes::Add. It does not own the bytes, so it is good only as
// long as they are.
struct CodeEntry {
    const std::uint8_t* e;
    // The kind is read from the second byte of the key itself, so it needs no field of its own in
    // the entry.
    bool Alt() const { return e[1] == '2'; }
    std::size_t Line() const { return GetBig32(e + kLineAt); }
    std::size_t Column() const { return GetU32(e, kColumnAt); }
    std::string Text() const { return std::string(reinterpret_cast<const char*>(e + kTextAt), e[kTextLenAt]); }
    std::string Named() const {
        return (Alt() ? Words("ο εναλλακτικός κωδικός \"", "the alternative code \"")
                      : Words("ο κωδικός \"", "the code \"")) +
               Cp737ToUtf8(Text()) + "\"";
    }
};

// The lines must be sorted already; both callers sort their list before the first look-up.
bool Contains(const std::vector<std::size_t>& sorted, std::size_t line) {
    return std::binary_search(sorted.begin(), sorted.end(), line);
}

}  // namespace

// Entries are ordered by key and line, their first 20 bytes. Column and text are only carried
// along for the messages.
ItemCodes::ItemCodes() : sorted_(std::make_unique<EntrySorter>(kEntry, kKey + 4)) {}
ItemCodes::~ItemCodes() = default;

void ItemCodes::Add(const ItemRow& row, std::size_t codeColumn, std::size_t altColumn) {
    const auto add = [&](int kind, const std::string& text, std::size_t column) {
        std::uint8_t e[kEntry] = {};
        const appfiles::KeyBuffer key = appfiles::ItemKeyFromText(appfiles::itemkey::kByCode, kind, 0, text);
        std::memcpy(e, key.data(), kKey);
        PutBig32(e + kLineAt, static_cast<std::uint32_t>(row.line));
        PutU32(e, kColumnAt, static_cast<std::uint32_t>(column));
        // Cut to the room the entry has, so the copy below cannot run past its end and the length
        // fits its one byte.
        const std::size_t n = std::min(text.size(), appfiles::item::kCodeLen);
        e[kTextLenAt] = static_cast<std::uint8_t>(n);
        std::memcpy(e + kTextAt, text.data(), n);
        sorted_->Add(e);
    };
    add(appfiles::itemkey::kCode, row.code, codeColumn);
    // Rows without an alternative code add no entry; otherwise their empty keys would count as
    // repeats of each other.
    if (!row.altCode.empty()) add(appfiles::itemkey::kAltCode, row.altCode, altColumn);
}

void ItemCodes::Repeats(std::vector<RowProblem>& problems) {
    // Codes come before alternative codes (kind 1 before kind 2 in the key):
    // a row whose code repeats is not looked at for its alternative code.
    std::vector<std::size_t> repeatedCodes;
    std::uint8_t first[kEntry] = {};
    bool any = false;
    bool sortedDone = false;
    EntrySorter::Reader r = sorted_->Read();
    for (const std::uint8_t* e = r.Next(); e != nullptr; e = r.Next()) {
        const CodeEntry c{e};
        if (c.Alt() && !sortedDone) {
            // The lines were collected in key order, not line order, and Contains needs them
            // sorted. Once is enough, as no code follows the first alternative code.
            std::sort(repeatedCodes.begin(), repeatedCodes.end());
            sortedDone = true;
        }
        if (c.Alt() && Contains(repeatedCodes, c.Line())) continue;
        if (!any || std::memcmp(first, e, kKey) != 0) {
            std::memcpy(first, e, kEntry);
            any = true;
            continue;
        }
        problems.push_back({c.Line(), At(c.Line(), c.Column()) + c.Named() +
                                          Words(" υπάρχει ήδη στη γραμμή ", " is there already on line ") +
                                          std::to_string(CodeEntry{first}.Line())});
        if (!c.Alt()) repeatedCodes.push_back(c.Line());
    }
}

// A merge of two ascending sequences, each walked once. Keys out of order from nextKey would make
// matches go unnoticed.
void ItemCodes::InFile(const std::function<bool(std::uint8_t* key)>& nextKey, std::vector<RowProblem>& problems) {
    std::vector<std::size_t> codesInFile;
    bool sortedDone = false;
    std::uint8_t have[kKey] = {};
    bool more = nextKey(have);
    EntrySorter::Reader r = sorted_->Read();
    for (const std::uint8_t* e = r.Next(); e != nullptr; e = r.Next()) {
        const CodeEntry c{e};
        while (more && std::memcmp(have, e, kKey) < 0) more = nextKey(have);
        // The file's keys have run out, so no remaining entry can match. An empty file ends here
        // at the first entry.
        if (!more) break;
        // The file's key is greater, so this entry is not in the file; the key is kept for the
        // next entry. It is not moved on after a match either, so several rows with the same key
        // are each reported.
        if (std::memcmp(have, e, kKey) != 0) continue;
        if (c.Alt() && !sortedDone) {
            std::sort(codesInFile.begin(), codesInFile.end());
            sortedDone = true;
        }
        if (c.Alt() && Contains(codesInFile, c.Line())) continue;
        problems.push_back({c.Line(), Words("γραμμή ", "line ") + std::to_string(c.Line()) + ": " + c.Named() +
                                          Words(" υπάρχει ήδη στο αρχείο ειδών", " is in the item file already")});
        if (!c.Alt()) codesInFile.push_back(c.Line());
    }
}

void SortByLine(std::vector<RowProblem>& problems) {
    std::stable_sort(problems.begin(), problems.end(),
                     [](const RowProblem& a, const RowProblem& b) { return a.line < b.line; });
}

std::vector<ItemRow> CheckItemRows(const std::vector<CsvRecord>& records, std::vector<RowProblem>& problems) {
    std::vector<ItemRow> rows;
    if (records.empty()) {
        problems.push_back({1, Words("γραμμή 1: λείπει η γραμμή επικεφαλίδας", "line 1: the header line is missing") +
                                   " (code,description,category,vat[,alt_code,wholesale,retail])"});
        return rows;
    }
    const std::size_t before = problems.size();
    ItemRowChecker checker;
    if (!checker.Header(records[0], problems)) return {};
    ItemCodes codes;
    // Kept apart from problems so that sorting by line does not reorder what the caller had there
    // already.
    std::vector<RowProblem> found;
    for (std::size_t r = 1; r < records.size(); ++r) {
        ItemRow row;
        // A row with a problem of its own does not reach codes, so a later row with the same code
        // is not reported as repeating it.
        if (!checker.Row(records[r], row, found)) continue;
        codes.Add(row, checker.CodeColumn(records[r]), checker.AltCodeColumn(records[r]));
        rows.push_back(std::move(row));
    }
    codes.Repeats(found);
    // Repeats adds its problems in key order after those of the single rows; sorting brings each
    // line's problems together.
    SortByLine(found);
    problems.insert(problems.end(), found.begin(), found.end());
    if (problems.size() != before) rows.clear();
    return rows;
}

// Warehouse, code, text and alternative code (bytes 0 to 55), category and
// VAT category (203, 206), the two prices (226 to 241), the version value.
const std::vector<std::size_t> kItemRecordFieldWords = {0, 1, 2, 3, 4, 5, 6, 25, 28, 29, 30, kVersionValueAt / 8};

appfiles::ItemRecord ItemRecordOf(const ItemRow& row, int warehouse) {
    appfiles::ItemRecord r;
    ItemRecordInto(row, warehouse, r);
    return r;
}

void ItemRecordInto(const ItemRow& row, int warehouse, appfiles::ItemRecord& r) {
    // The fill makes every byte outside the row's fields zero, which kItemRecordFieldWords
    // promises and later calls of ItemRecordFieldsInto on the same record rely on.
    r.bytes.fill(0);
    ItemRecordFieldsInto(row, warehouse, r);
}

// A byte written here must lie in a word listed in kItemRecordFieldWords, so a new field needs its
// word added there.
void ItemRecordFieldsInto(const ItemRow& row, int warehouse, appfiles::ItemRecord& r) {
    r.SetWarehouse(warehouse);
    r.SetCode(row.code);
    r.SetIndexText1(row.description);
    // Without the zeros, a record used again would keep the alternative code of the row before.
    if (!row.altCode.empty())
        r.SetAltCode(row.altCode);
    else
        std::memset(r.data() + appfiles::item::kAltCode, 0, appfiles::item::kCodeLen);
    r.SetCategory(static_cast<std::uint8_t>(row.category));
    r.SetVatCategory(static_cast<std::uint8_t>(row.vat));
    r.SetWholesalePrice(row.wholesale);
    r.SetRetailPrice(row.retail);
    // The four bytes 2225 to 2228 lie within word 278 (2225 / 8, bytes 2224 to 2231), so one entry
    // in the word list covers them.
    PutI32(r.data(), kVersionValueAt, 1);
}

std::vector<std::string> ExportHeader() {
    return {"record", "warehouse", "code", "description", "category", "vat", "alt_code", "wholesale", "retail"};
}

// The values must stay in the order of the names in ExportHeader, as nothing but position ties
// them together.
std::vector<std::string> ExportFields(std::int32_t record, const appfiles::ItemRecord& rec) {
    const std::string_view alt = rec.View(appfiles::item::kAltCode, appfiles::item::kCodeLen);
    // A first byte below 0x20, such as the zero ItemRecordFieldsInto writes, means there is no
    // alternative code. The cast matters where char is signed: Greek letters lie above 0x7F and
    // would compare as negative.
    const bool hasAlt = static_cast<unsigned char>(alt[0]) >= 0x20;
    return {std::to_string(record),
            Cp737ToUtf8(rec.Warehouse()),
            Cp737ToUtf8(Trimmed(rec.Code())),
            Cp737ToUtf8(Trimmed(rec.View(appfiles::item::kIndexText1, appfiles::item::kIndexTextLen))),
            std::to_string(rec.Category()),
            std::to_string(rec.VatCategory()),
            hasAlt ? Cp737ToUtf8(Trimmed(alt)) : std::string(),
            Number(rec.WholesalePrice()),
            Number(rec.RetailPrice())};
}

}  // namespace vc::admin
