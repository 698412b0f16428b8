/*
 * Keeps numbered tables in a data file with an index over four-digit keys. A lookup turns the
 * number into a key and reads the record; a field descriptor taken from a record then tells where
 * a value lies in it and how to read it. TabCopyGroup replaces a company's group of tables with
 * the master's, and a version tag is kept in the data file's user area. Both files must be open,
 * through TabOpen, before the other calls that take a TablesFile.
 */
#include "records/tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/cp737.h"
#include "core/greek.h"
#include "dialogs/numbers.h"
#include "records/uf_index.h"

namespace vc::records {

namespace {

// Codes for the message hook, not record statuses: TabOpen chooses between them by the status.
constexpr int kMessageUnavailable = 3;
constexpr int kMessageMissing = 1;

// The record of table number: true when the key is there exactly.
bool Find(TablesFile& t, TableRecord& rec, int number, std::int32_t& at) {
    // A copy of its own, because the find writes the key it reached back into it. When the number
    // is not there, rec may hold the next table, so it counts only after true.
    auto key = TabCodeKey(number);
    bool found = false;
    const UfResult s =
        UfFindRead(t.dataHandle, t.data, t.indexHandle, t.index, key.data(), rec.data(), rec.size(), at, false, found);
    return found && s.ok();
}

// A number text: blanks cut, the last "," or "." the decimal point, other
// separators before it taken as thousands separators. Not a number: 0.
double ParseTableNumber(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // In "1.234,56" the comma is the last separator: the digits before it give 1234, the "." being
    // skipped, and those after it add 5 * 0.1 and 6 * 0.01, which gives 1234.56. A lone separator
    // is the decimal point, so "1.234" is 1.234.
    const auto point = s.find_last_of(",.");
    double value = 0;
    int digits = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (point == std::string_view::npos || i < point) value = value * 10 + (c - '0');
        } else if (c != ',' && c != '.') {
            return 0;
        }
    }
    // A sign or separators with no digit are not a number.
    if (digits == 0) return 0;
    if (point != std::string_view::npos) {
        double scale = 0.1;
        for (std::size_t i = point + 1; i < s.size(); ++i, scale /= 10) {
            if (s[i] == ',' || s[i] == '.') return 0;
            value += (s[i] - '0') * scale;
        }
    }
    return negative ? -value : value;
}

}  // namespace

UfResult TabOpen(TablesFile& t, std::string_view path, OpenMode mode) {
    UfResult s = UfOpen(t.dataHandle, t.data, mode, path, kDataPart);
    if (s.ok()) s = UfOpen(t.indexHandle, t.index, mode, path, 1, kTableKeyLength);
    if (s.ok()) return s;
    UfClose(t.dataHandle, t.data);
    if (s.Is(kUfUnavailable)) Records().ui.message(kMessageUnavailable, "Πινάκων"_cp, true);
    if (s.Is(kUfMissing)) Records().ui.message(kMessageMissing, "Πινάκων"_cp, true);
    // Closing the data file is a record operation too and may set the status, so the failure is
    // published again for UfStatus().
    return UfPublish(s);
}

void TabClose(TablesFile& t) {
    UfClose(t.indexHandle, t.index);
    UfClose(t.dataHandle, t.data);
}

// 7 becomes "0007": with the zeros in front, the byte order of the keys is the order of the
// numbers, which the walks over a group rely on. This holds for 0 to 9999.
std::array<char, 4> TabCodeKey(int number) {
    std::string s = std::to_string(number);
    if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
    return {s[0], s[1], s[2], s[3]};
}

// key must have four readable bytes. A byte that is no digit gives 0, the same as the key "0000".
std::int16_t TabKeyCode(const void* key) {
    const auto* k = static_cast<const char*>(key);
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        if (k[i] < '0' || k[i] > '9') return 0;
        v = v * 10 + (k[i] - '0');
    }
    return static_cast<std::int16_t>(v);
}

bool TabLookup(TablesFile& t, TableRecord& rec, int number) {
    std::int32_t at = 0;
    return Find(t, rec, number, at);
}

// The four bytes are type, offset, length and decimals; the offset counts from kTableDataAt, not
// from the start of the record. A place that does not fit in the record gives the default
// descriptor.
TabFieldDescriptor TabDescriptorAt(const TableRecord& rec, int recordOffset) {
    TabFieldDescriptor f;
    if (recordOffset < 0 || recordOffset + 4 > kTableRecordSize) return f;
    f.type = rec[recordOffset];
    f.offset = rec[recordOffset + 1];
    f.length = rec[recordOffset + 2];
    f.decimals = rec[recordOffset + 3];
    return f;
}

TabFieldValue TabValue(const TableRecord& rec, const TabFieldDescriptor& field) {
    TabFieldValue v;
    v.type = field.type;
    // Offset and length come from the file, so both are cut to the record. With at no greater than
    // the record size, the subtraction for n cannot wrap round, and a field that starts beyond the
    // end is empty.
    const std::size_t at = std::min<std::size_t>(kTableDataAt + field.offset, kTableRecordSize);
    const std::size_t n = std::min<std::size_t>(field.length, kTableRecordSize - at);
    const std::string_view bytes(reinterpret_cast<const char*>(rec.data()) + at, n);
    switch (field.type) {
        case 0:
        case 1: {
            const double x = dialogs::RoundTo(ParseTableNumber(bytes), field.decimals);
            v.real = x;
            // Cut towards zero after the rounding: 12.9 with one decimal gives 12, and -12.9 gives
            // -12. The clamp comes first because casting a double outside the range of int32 is
            // undefined.
            v.integer = static_cast<std::int16_t>(static_cast<std::int32_t>(std::trunc(std::clamp(x, -2e9, 2e9))));
            break;
        }
        case 2: {
            // The field's last byte alone decides; an empty field is tested as 0.
            const auto last = n > 0 ? static_cast<std::uint8_t>(bytes.back()) : 0;
            v.yes = IsYesLetter(static_cast<char>(last));
            break;
        }
        default:
            v.text = std::string(bytes);
            // Blanks fill the text up to the declared length, also where the record ended before
            // the field did.
            v.text.resize(field.length, ' ');
            break;
    }
    return v;
}

void TabCopyGroup(TablesFile& company, TablesFile& master, bool definitionsOnly, int group) {
    TableRecord rec{};
    std::int32_t at = 0;
    // The result is that of the key's removal, on which the emptying loop below depends.
    const auto removeAt = [&](const void* key, std::int32_t n) {
        UfDeleteRec(company.dataHandle, company.data, n);
        return UfDeleteKey(company.indexHandle, company.index, key, n).ok();
    };
    // Stores whatever rec holds, so a read from the master must come just before each call.
    const auto add = [&](const void* key) {
        std::int32_t n = 0;
        // A table the company has already keeps it.
        (void)UfAddKeyed(company.dataHandle, company.data, company.indexHandle, company.index, n, rec.data(),
                         rec.size(), true, key);
    };
    // For group 12 these are the keys "0012" and "1200". The company's record goes first, since an
    // add leaves an existing table as it is; one that the master lacks is gone afterwards.
    for (const int number : {group, group * 100}) {
        const auto key = TabCodeKey(number);
        if (Find(company, rec, number, at)) removeAt(key.data(), at);
        if (Find(master, rec, number, at)) add(key.data());
    }
    if (definitionsOnly) return;
    const auto first = TabCodeKey(group * 100 + 1);
    // The first two digits are the group: for group 12 the walks start at "1201" and end at the
    // first key that does not begin with "12".
    const auto inGroup = [&](const void* key) { return std::memcmp(key, first.data(), 2) == 0; };
    auto key = first;
    bool found = false;
    for (;;) {
        // Each find overwrites the key, so the search starts again from the group's first number.
        // That number need not exist: the find then gives the next key, which is why found is not
        // tested.
        key = first;
        const UfResult s = UfFindRead(company.dataHandle, company.data, company.indexHandle, company.index, key.data(),
                                      rec.data(), rec.size(), at, false, found);
        if (!s.ok() || !inGroup(key.data())) break;
        // A key that could not be removed would be found again on every turn, without end.
        if (!removeAt(key.data(), at)) break;
        Records().ui.spinner();
    }
    key = first;
    UfResult s = UfFindRead(master.dataHandle, master.data, master.indexHandle, master.index, key.data(), rec.data(),
                            rec.size(), at, false, found);
    while (s.ok() && inGroup(key.data())) {
        add(key.data());
        Records().ui.spinner();
        // Moves the master on from the current key and fills both key and rec for the next add.
        s = UfNextRead(master.dataHandle, master.data, master.indexHandle, master.index, key.data(), found, at,
                       rec.data(), rec.size(), false);
        if (!found) break;
    }
}

std::string TabVersionTag(TablesFile& t) {
    std::uint8_t area[kTablesVersionTagSize] = {};
    UfUserArea(t.dataHandle, t.data, sizeof area, area, false);
    return std::string(GetPStr(area, 0, kTablesVersionTagSize - 1));
}

void SetTabVersionTag(TablesFile& t, std::string_view tag) {
    // Zeroed, so that the bytes after a short tag reach the file as zeros. TabVersionTag reads the
    // same layout, so the two must change together.
    std::uint8_t area[kTablesVersionTagSize] = {};
    PutPStr(area, 0, kTablesVersionTagSize - 1, tag);
    UfUserArea(t.dataHandle, t.data, sizeof area, area, true);
}

}  // namespace vc::records
