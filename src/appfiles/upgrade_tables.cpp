/*
 * Reads and rewrites records of the tables file, reaching them by their number through the index.
 * Table numbers are built as group × 100 + n, so a group is a run of neighbouring keys; one walk
 * enters it through its first key, while TabRewriteGroup scans a key range instead. Field
 * positions come from the group's definition record, which the caller passes in or which is kept
 * as a copy in Params(). The file-level methods here test that both data and index are open before
 * they search, and changed records go back under the record number the search gave.
 */
#include "appfiles/upgrade_tables.h"

#include "appfiles/table_records.h"

#include <cmath>
#include <cstring>

#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "appfiles/upgrade_steps.h"
#include "core/bytes.h"
#include "dialogs/dates.h"
#include "dialogs/numbers.h"
#include "dialogs/text_pad.h"
#include "records/range.h"
#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::appfiles {

using records::TableRecord;
using records::TablesFile;

// The wanted key is kept aside because the search works on key itself and may stop at a
// neighbouring entry. Only an unchanged key counts as a match, so asking for 1305 when the search
// lands on 1306 gives 0. The contents of rec are meaningful only when the result is not 0.
std::int32_t FindTable(TablesFile& t, int number, TableRecord& rec) {
    if (!t.data.open || !t.index.open) return 0;
    auto key = records::TabCodeKey(number);
    const auto wanted = key;
    std::int32_t n = 0;
    bool found = false;
    const records::UfResult s = records::UfFindRead(t.dataHandle, t.data, t.indexHandle, t.index, key.data(),
                                                    rec.data(), rec.size(), n, false, found);
    if (!found || !s.ok() || key != wanted) return 0;
    return n;
}

// The first read only sets the position: the record at group × 100 is never handed to visit. The
// same rec is filled again for the next table, so visit must write back or copy whatever it wants
// to keep.
void WalkGroupAfterHead(TablesFile& t, int group, const std::function<void(TableRecord&, std::int32_t)>& visit) {
    if (!t.data.open || !t.index.open) return;
    auto key = records::TabCodeKey(group * 100);
    TableRecord rec{};
    std::int32_t n = 0;
    bool found = false;
    // The walk goes by the entries found; the group's head need not be read.
    (void)records::UfFindRead(t.dataHandle, t.data, t.indexHandle, t.index, key.data(), rec.data(), rec.size(), n,
                              false, found);
    for (;;) {
        Spinner(true);
        // When the first search finds nothing, the walk ends with no visit, even if later tables
        // of the group exist.
        if (!found) break;
        (void)records::UfNextRead(t.dataHandle, t.data, t.indexHandle, t.index, key.data(), found, n, rec.data(),
                                  rec.size(), false);
        // Integer division gives the group back from the key: for group 11, key 1199 gives 11 and
        // is visited, while 1200 gives 12 and ends the walk.
        if (!found || records::TabKeyCode(key.data()) / 100 != group) break;
        visit(rec, n);
    }
    Spinner(false);
}

namespace {

// Reads a numeric field of rec at the place that def describes. A descriptor of length 0 means
// there is no such field and gives 0; type 0 takes the integer part of the value, other types the
// real part.
double RealValue(const TableRecord& rec, const TableRecord& def, int at) {
    const records::TabFieldDescriptor f = records::TabDescriptorAt(def, at);
    if (f.length == 0) return 0;
    const records::TabFieldValue v = records::TabValue(rec, f);
    return f.type == 0 ? v.integer : v.real;
}

}  // namespace

CurrencyRecord CurrencyFromTable(TablesFile& t, const TableRecord& def, int n) {
    CurrencyRecord c;
    TableRecord rec{};
    if (!records::TabLookup(t, rec, 6300 + n)) return c;
    c.bytes[cur::kCode] = static_cast<std::uint8_t>(n);
    const records::TabFieldDescriptor name = records::TabDescriptorAt(def, 44);
    std::string text = name.length ? records::TabValue(rec, name).text : std::string();
    // The text is padded or cut to exactly kNameLen, so the copy below never reads past its end.
    text.resize(cur::kNameLen, ' ');
    std::memcpy(&c.bytes[cur::kName], text.data(), cur::kNameLen);
    auto units = static_cast<std::int16_t>(RealValue(rec, def, 52));
    // A missing or zero unit count becomes 1, as in UpgradeRate, where the count is a multiplier
    // and 0 would wipe out the rate.
    if (units == 0) units = 1;
    PutI16(c.bytes.data(), cur::kEmuWord, units);
    PutF64(c.bytes.data(), cur::kRate1, RealValue(rec, def, 56));
    PutF64(c.bytes.data(), cur::kRate2, RealValue(rec, def, 60));
    PutF64(c.bytes.data(), cur::kRate3, RealValue(rec, def, 64));
    PutI16(c.bytes.data(), cur::kDecimals, static_cast<std::int16_t>(RealValue(rec, def, 68)));
    const records::TabFieldDescriptor date = records::TabDescriptorAt(def, 48);
    const std::string dateText = date.length ? dialogs::Trim(records::TabValue(rec, date).text) : std::string();
    dialogs::PackedDate d = 0;
    // The date is stored only if the text is not blank and converts; otherwise the field keeps its
    // initial value.
    if (!dateText.empty() && dialogs::TextToDate(dateText, d)) PutU16(c.bytes.data(), cur::kRateDate, d);
    return c;
}

std::set<int> VatGroupNumbers(TablesFile& t) {
    std::set<int> s;
    // The remainder takes the group off the number, so table 1107 enters the set as 7.
    WalkGroupAfterHead(t, 11, [&](TableRecord& rec, std::int32_t) { s.insert(records::TabKeyCode(rec.data()) % 100); });
    return s;
}

TableRecord NewGroup13Table(int n) {
    TableRecord r = NewTableRecord(1300 + n);
    // These positions count from kTableDataAt, not from the record start, and receive the
    // character '0', not a zero byte.
    for (int at : {4, 14, 20, 59}) r[static_cast<std::size_t>(records::kTableDataAt + at)] = '0';
    return r;
}

void SetGroup13Marks(std::uint8_t* record) {
    record[records::kTableDataAt + 58] = ' ';
    record[records::kTableDataAt + 59] = '0';
}

void ReloadDefinition(int group) {
    TableRecord rec{};
    // The lookup fills a local record first, so a definition that can't be read leaves the
    // existing copy as it was.
    if (!records::TabLookup(Files().tables, rec, group)) return;
    if (KeepsTableCopy(group)) Params().tableCopy[group] = rec;
}

// Runs over keys group × 100 + 1 to + 99, for group 13 from 1301 to 1399, and so does not depend
// on the group's first table as the walk does. The routine changes the shared buffer in place, and
// the record is written back before the scan moves on.
bool TabRewriteGroup(int group, const std::function<void(std::uint8_t*)>& routine) {
    TablesFile& t = Files().tables;
    if (!t.data.open || !t.index.open) return false;
    const auto from = records::TabCodeKey(group * 100 + 1), to = records::TabCodeKey(group * 100 + 99);
    const char mask[4] = {'*', '*', '*', '*'};
    TableRecord rec{};
    std::int32_t n = 0;
    return records::UfScanKeyRange(
        t.dataHandle, t.indexHandle, t.data, t.index, rec.data(), rec.size(), from.data(), to.data(), mask,
        static_cast<int>(sizeof mask), records::DefaultStopCallback(),
        [&] {
            routine(rec.data());
            (void)records::UfWriteRec(t.dataHandle, t.data, n, rec.data(), rec.size(), false);
            Spinner(true);
        },
        n);
}

namespace {

constexpr std::size_t kChargeColumn = 47;
constexpr std::size_t kChargeWidth = 7;
constexpr std::size_t kReformatMarker = 59;

// The new text is aligned right in the 7 bytes: a result of 6 characters gets one space in front.
// Text that doesn't parse gives 0.
void ReformatChargeColumn(std::uint8_t* rec) {
    const std::string text(reinterpret_cast<const char*>(rec + kChargeColumn), kChargeWidth);
    const dialogs::ParsedNumber v = dialogs::ParseNumber(dialogs::Trim(text), 4);
    std::string out = dialogs::FormatNumber(v.valid ? v.value : 0.0, 4, false);
    if (out.size() < kChargeWidth) out.insert(0, kChargeWidth - out.size(), ' ');
    std::memcpy(rec + kChargeColumn, out.data(), kChargeWidth);
}

}  // namespace

void ReformatChargeTables() {
    TablesFile& t = Files().tables;
    TableRecord& copy = Params().tableCopy[43];
    // The value 4 in this byte marks the conversion as done, which makes repeated calls harmless.
    if (copy[kReformatMarker] == 4) return;
    TableRecord def{};
    if (const std::int32_t at = FindTable(t, 43, def); at != 0) {
        copy = def;
        copy[kReformatMarker] = 4;
        (void)records::UfWriteRec(t.dataHandle, t.data, at, copy.data(), copy.size(), false);
    } else {
        // Without a definition record only the copy in memory carries the mark.
        copy[kReformatMarker] = 4;
    }
    // A column that does not read as a number is written as 0 and the walk
    // goes on, so that no later charge table keeps the old form.
    WalkGroupAfterHead(t, 43, [&](TableRecord& rec, std::int32_t n) {
        ReformatChargeColumn(rec.data());
        (void)records::UfWriteRec(t.dataHandle, t.data, n, rec.data(), rec.size(), false);
    });
}

// Gives u × a / b to 6 decimals, or 0 when no rate can be formed. With u = 100, a = 1 and b = 3
// the quotient 0.3333… becomes 33.333333; u = 0 counts as 1.
double UpgradeRate(std::int16_t u, double a, double b) {
    if (std::fabs(b) <= 1e-10) return 0;
    if (u == 0) u = 1;
    double q = a / b;
    // The limit is tested on the quotient and again after the multiplication, since u can push an
    // acceptable quotient beyond it.
    if (!dialogs::CheckDigitLimit(-1, q)) return 0;
    double r = dialogs::RoundTo(u * q, 6);
    if (!dialogs::CheckDigitLimit(-1, r)) return 0;
    return r;
}

}  // namespace vc::appfiles
