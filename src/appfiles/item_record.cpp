/*
 * Reads and changes item records by byte offset and turns their fields into index keys. Keys made
 * from a record and keys made from typed text must agree byte for byte, or lookups would miss:
 * both use the same prefix, blank padding and collation. An all-zero key means no entry, and a
 * real key cannot look like that because it starts with the character '0'.
 */
#include "appfiles/item_record.h"

#include <algorithm>
#include <cstring>

#include "console/file_spec.h"
#include "core/bytes.h"

namespace vc::appfiles {

// Overwrites the full width, so nothing of a longer earlier text remains: "AB" in a field of 12
// becomes two letters and ten blanks.
void ItemRecord::SetText(std::size_t off, std::size_t width, std::string_view text) {
    const std::size_t n = std::min(width, text.size());
    std::memcpy(bytes.data() + off, text.data(), n);
    std::memset(bytes.data() + off + n, ' ', width - n);
}

// Out-of-range numbers are clamped to keep two digits: 7 gives "07", 120 gives "99" and -1 gives
// "00".
void ItemRecord::SetWarehouse(int number) {
    number = std::clamp(number, 0, 99);
    bytes[item::kWarehouse] = static_cast<std::uint8_t>('0' + number / 10);
    bytes[item::kWarehouse + 1] = static_cast<std::uint8_t>('0' + number % 10);
}

// The prices go through byte helpers because their offsets need not be aligned for a double; 226,
// for one, is not a multiple of 8.
double ItemRecord::WholesalePrice() const { return GetF64(bytes.data(), item::kWholesalePrice); }
double ItemRecord::RetailPrice() const { return GetF64(bytes.data(), item::kRetailPrice); }
void ItemRecord::SetWholesalePrice(double v) { PutF64(bytes.data(), item::kWholesalePrice, v); }
void ItemRecord::SetRetailPrice(double v) { PutF64(bytes.data(), item::kRetailPrice, v); }
double ItemRecord::AltWholesalePrice() const { return GetF64(bytes.data(), item::kAltWholesalePrice); }
double ItemRecord::AltRetailPrice() const { return GetF64(bytes.data(), item::kAltRetailPrice); }
void ItemRecord::SetAltWholesalePrice(double v) { PutF64(bytes.data(), item::kAltWholesalePrice, v); }
void ItemRecord::SetAltRetailPrice(double v) { PutF64(bytes.data(), item::kAltRetailPrice, v); }

// Four prefix bytes plus the field: 4 + 12 for a code, 4 + 20 for a text.
std::size_t ItemKeyLength(int index) { return index == 1 ? 16 : index == 2 ? 24 : 0; }

int ItemKeyKinds(int index) { return index == 1 ? 2 : index == 2 ? 3 : 0; }

namespace {

// Source field of each index and kind; the first kind is always indexed.
struct KeySource {
    std::size_t offset;
    bool optional;
};

bool FindSource(int index, int kind, KeySource& src) {
    if (index == 1) {
        if (kind == 1)
            src = {item::kCode, false};
        else if (kind == 2)
            src = {item::kAltCode, true};
        else
            return false;
        return true;
    }
    if (index == 2) {
        if (kind == 1)
            src = {item::kIndexText1, false};
        else if (kind == 2)
            src = {item::kIndexText2, true};
        else if (kind == 3)
            src = {item::kIndexText3, true};
        else
            return false;
        return true;
    }
    return false;
}

// With kind and warehouse in front, an index groups its entries by kind, then by warehouse, then
// by text. The same code as item code and as second code does not clash, since one key starts "01"
// and the other "02".
void PutPrefix(KeyBuffer& key, int kind, std::uint8_t w0, std::uint8_t w1) {
    key[0] = '0';
    key[1] = static_cast<std::uint8_t>('0' + kind);
    key[2] = w0;
    key[3] = w1;
}

}  // namespace

KeyBuffer BuildItemKey(const std::uint8_t* record, int index, int kind) {
    KeyBuffer key{};
    KeySource src{};
    if (!FindSource(index, kind, src)) return key;
    // Only a first byte below 0x20 means no entry. A field filled with blanks still gets a key, as
    // a blank is 0x20 itself.
    if (src.optional && record[src.offset] < 0x20) return key;
    const std::size_t len = ItemKeyLength(index);
    PutPrefix(key, kind, record[item::kWarehouse], record[item::kWarehouse + 1]);
    std::memcpy(key.data() + 4, record + src.offset, len - 4);
    // Starts at byte 4 so that the prefix digits stay untranslated.
    console::CollateText(reinterpret_cast<char*>(key.data()), 4, len - 4);
    return key;
}

std::vector<KeyBuffer> ItemKeysOf(const std::uint8_t* record, int index) {
    std::vector<KeyBuffer> keys;
    for (int kind = 1; kind <= ItemKeyKinds(index); ++kind) {
        const KeyBuffer key = BuildItemKey(record, index, kind);
        if (key != KeyBuffer{}) keys.push_back(key);
    }
    return keys;
}

// Code "A1" in warehouse 3 gives "0103A1" and ten blanks before collation. The kind is not checked
// against the index, so the caller must pass a valid one.
KeyBuffer ItemKeyFromText(int index, int kind, int warehouse, std::string_view text) {
    KeyBuffer key{};
    const std::size_t len = ItemKeyLength(index);
    // Leaves before len - 4, which would wrap round to a huge size for an unknown index.
    if (len == 0) return key;
    warehouse = std::clamp(warehouse, 0, 99);
    PutPrefix(key, kind, static_cast<std::uint8_t>('0' + warehouse / 10),
              static_cast<std::uint8_t>('0' + warehouse % 10));
    const std::size_t n = std::min(text.size(), len - 4);
    std::memcpy(key.data() + 4, text.data(), n);
    std::memset(key.data() + 4 + n, ' ', len - 4 - n);
    console::CollateText(reinterpret_cast<char*>(key.data()), 4, len - 4);
    return key;
}

// Matches bytes 4 to 15 of an index 1 key, so it can be compared with that part directly.
std::array<std::uint8_t, item::kCodeLen> ItemCodeKey(std::string_view text) {
    std::array<std::uint8_t, item::kCodeLen> code{};
    code.fill(' ');
    std::memcpy(code.data(), text.data(), std::min(text.size(), code.size()));
    console::CollateText(reinterpret_cast<char*>(code.data()), 0, code.size());
    return code;
}

namespace {
void FillSet1To99(std::uint8_t* set) {
    std::memset(set, 0, 32);
    // Number 10 is bit 2 of byte 1, and 99 is bit 3 of byte 12; bit 0 of byte 0 stays clear
    // because 0 is not in the set.
    for (int n = 1; n <= 99; ++n) set[n / 8] |= static_cast<std::uint8_t>(1u << (n % 8));
}
}  // namespace

void InitItemHeader(std::uint8_t* area) {
    // Must come before the fills, since the cleared range covers both sets (936 to 967 and 968 to
    // 999); bytes 1000 to 1008 stay zero.
    std::memset(area + itemhdr::kClearFrom, 0, itemhdr::kClearTo - itemhdr::kClearFrom);
    FillSet1To99(area + itemhdr::kSet1);
    FillSet1To99(area + itemhdr::kSet2);
}

}  // namespace vc::appfiles
