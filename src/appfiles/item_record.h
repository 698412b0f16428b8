// The warehouse item record (2,240 bytes), the keys of its two indexes and the
// application area of the item file's header.
//
// The item record, kItemRecordSize bytes, read and written whole (every byte
// no accessor names belongs to the warehouse application and is kept as
// read). Text is fixed-width code page 737, blank-padded, no length byte;
// numbers are little-endian, amounts 8-byte IEEE doubles. Offsets are the
// constants of namespace item below.
//
//   offset  size  meaning                                        item::
//   0       2     warehouse: "00" the main record, "01"-"99"      kWarehouse, kWarehouseLen
//                 the record of that warehouse
//   2       12    item code (index 1, kind 1)                    kCode, kCodeLen
//   14      20    text of index 2, kind 1                        kIndexText1, kIndexTextLen
//   44      12    second code (index 1, kind 2)                  kAltCode
//   86      20    text of index 2, kind 2                        kIndexText2
//   106     20    text of index 2, kind 3                        kIndexText3
//   203     1     item category, 1-99 (table 2500 + n)           kCategory
//   206     1     VAT category, 1-9 (table 100 + n)              kVatCategory
//   226     8     wholesale price, book currency                 kWholesalePrice
//   234     8     retail price, book currency                    kRetailPrice
//   322     1     application flag, copied to 2013 and 2014 by the version 9.60 step
//   648     2     application value, moved from 2214 by the version 9.20 step
//   2013    1     set from 322 by the version 9.60 step
//   2014    1     set from 322 by the version 9.60 step
//   2015    1     cleared by the version 9.45 step
//   2188    8     indicative retail price, second currency       kAltRetailPrice
//   2208    8     indicative wholesale price, second currency    kAltWholesalePrice
//   2224    1     set to 0 by the version 9.65 step
//   2225    4     i32 set to 1 by the version 9.65 step
//
// Keys (BuildItemKey), zero beyond the key in a kKeyBufferSize buffer;
// bytes 4 on are translated through the collating table:
//
//   index  length  kind  bytes 0-1  bytes 2-3  then
//   1      16      1     "01"       warehouse  code
//   1      16      2     "02"       warehouse  second code; all zero when its first byte < 0x20
//   2      24      1     "01"       warehouse  text 1
//   2      24      2     "02"       warehouse  text 2; all zero when its first byte < 0x20
//   2      24      3     "03"       warehouse  text 3; all zero when its first byte < 0x20
//
// The item file's header area (its user area, from record 0 offset 32; the
// first kItemHeaderSize bytes are the application's), offsets from there:
//
//   offset  size  meaning                                        itemhdr::
//   0       2     locked-until date, packed                      kLockedUntil
//   284     2     warehouses the files were built for            kWarehouseCount
//   286     208   fiscal periods, 13 entries of 16 bytes          kPeriods (210 with the next two)
//   494     1     number of fiscal periods, 0-12                 kPeriodCount
//   495     1     kind of period distribution                    kPeriodKind
//   936     32    number set 0-255, bit n of byte n / 8; 1-99     kSet1
//   968     32    second such set; 1-99 at creation              kSet2
//   936-1008      cleared at creation, then the sets filled       kClearFrom, kClearTo
//   1284    1     cost-elements byte, read by parameter loading  kCostElementsByte
//   1285    20    bytes read by parameter loading (1285-1304)    kLoadedBytes, kLoadedBytesLen
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vc::appfiles {

inline constexpr std::size_t kItemRecordSize = 2240;
inline constexpr std::size_t kItemHeaderSize = 1312;  // application part of the header area
inline constexpr std::size_t kKeyBufferSize = 40;

// Field offsets and widths of the item record.
namespace item {
inline constexpr std::size_t kWarehouse = 0, kWarehouseLen = 2;
inline constexpr std::size_t kCode = 2, kCodeLen = 12;
inline constexpr std::size_t kIndexText1 = 14, kIndexTextLen = 20;
inline constexpr std::size_t kAltCode = 44;
inline constexpr std::size_t kIndexText2 = 86;
inline constexpr std::size_t kIndexText3 = 106;
inline constexpr std::size_t kCategory = 203;
inline constexpr std::size_t kVatCategory = 206;
inline constexpr std::size_t kWholesalePrice = 226;
inline constexpr std::size_t kRetailPrice = 234;
inline constexpr std::size_t kAltRetailPrice = 2188;
inline constexpr std::size_t kAltWholesalePrice = 2208;
}  // namespace item

// Offsets in the application area of the item file's header.
namespace itemhdr {
inline constexpr std::size_t kLockedUntil = 0;
inline constexpr std::size_t kWarehouseCount = 284;
inline constexpr std::size_t kPeriods = 286;  // 210 bytes, count and kind included
inline constexpr std::size_t kPeriodCount = 494;
inline constexpr std::size_t kPeriodKind = 495;
inline constexpr std::size_t kSet1 = 936;
inline constexpr std::size_t kSet2 = 968;
inline constexpr std::size_t kClearFrom = 936, kClearTo = 1009;  // 936..1008 cleared at creation
inline constexpr std::size_t kCostElementsByte = 1284;
inline constexpr std::size_t kLoadedBytes = 1285, kLoadedBytesLen = 20;  // 1285..1304
}  // namespace itemhdr

// One item record, carried whole: every byte that no accessor names is kept.
struct ItemRecord {
    std::array<std::uint8_t, kItemRecordSize> bytes{};

    std::uint8_t* data() { return bytes.data(); }
    const std::uint8_t* data() const { return bytes.data(); }

    std::string_view Warehouse() const { return View(item::kWarehouse, item::kWarehouseLen); }
    void SetWarehouse(int number);  // two digits with a leading zero, 0 gives "00"
    std::string_view Code() const { return View(item::kCode, item::kCodeLen); }
    void SetCode(std::string_view code) { SetText(item::kCode, item::kCodeLen, code); }
    void SetIndexText1(std::string_view t) { SetText(item::kIndexText1, item::kIndexTextLen, t); }
    void SetAltCode(std::string_view t) { SetText(item::kAltCode, item::kCodeLen, t); }
    void SetIndexText2(std::string_view t) { SetText(item::kIndexText2, item::kIndexTextLen, t); }
    void SetIndexText3(std::string_view t) { SetText(item::kIndexText3, item::kIndexTextLen, t); }
    std::uint8_t Category() const { return bytes[item::kCategory]; }
    void SetCategory(std::uint8_t c) { bytes[item::kCategory] = c; }
    std::uint8_t VatCategory() const { return bytes[item::kVatCategory]; }
    void SetVatCategory(std::uint8_t c) { bytes[item::kVatCategory] = c; }
    double WholesalePrice() const;
    double RetailPrice() const;
    void SetWholesalePrice(double v);
    void SetRetailPrice(double v);
    double AltWholesalePrice() const;
    double AltRetailPrice() const;
    void SetAltWholesalePrice(double v);
    void SetAltRetailPrice(double v);

    // Blank-padded or cut to the field's width.
    void SetText(std::size_t off, std::size_t width, std::string_view text);
    std::string_view View(std::size_t off, std::size_t n) const {
        return {reinterpret_cast<const char*>(bytes.data() + off), n};
    }
};
static_assert(sizeof(ItemRecord) == kItemRecordSize);

// The item file's indexes, and the kinds of key each holds: the digit
// after the "0" at the start of every key.
namespace itemkey {
inline constexpr int kByCode = 1;   // index 1, keys of 16 bytes: unique
inline constexpr int kByText = 2;   // index 2, keys of 24 bytes
inline constexpr int kCode = 1;     // of index 1: the item code
inline constexpr int kAltCode = 2;  // of index 1: the alternative code
inline constexpr int kText1 = 1;    // of index 2: the three index texts
inline constexpr int kText2 = 2;
inline constexpr int kText3 = 3;
}  // namespace itemkey

// Key length of item index 1 or 2 (16 or 24 bytes); 0 for any other index.
std::size_t ItemKeyLength(int index);
// Number of key kinds of the index (2 or 3).
int ItemKeyKinds(int index);

using KeyBuffer = std::array<std::uint8_t, kKeyBufferSize>;

// The key of the given index and kind for the record, zero beyond the key.
// A kind whose source field starts below 0x20 gives an all-zero key (the
// record has no entry of that kind); an unknown index or kind as well.
KeyBuffer BuildItemKey(const std::uint8_t* record, int index, int kind);
inline KeyBuffer BuildItemKey(const ItemRecord& r, int index, int kind) { return BuildItemKey(r.data(), index, kind); }
// The keys the record has in the index: one for each kind it has an entry
// of, in kind order.
std::vector<KeyBuffer> ItemKeysOf(const std::uint8_t* record, int index);

// A key from typed text: "0" + kind digit + two warehouse digits + the text,
// padded with blanks or cut to the key length, positions 4 on collated.
KeyBuffer ItemKeyFromText(int index, int kind, int warehouse, std::string_view text);

// A typed item code in key form: 12 characters, blank-padded, collated.
std::array<std::uint8_t, item::kCodeLen> ItemCodeKey(std::string_view text);

// The application area of a new item file's header: bytes 936 to 1008
// cleared, both number sets {1..99}.
void InitItemHeader(std::uint8_t* area);

}  // namespace vc::appfiles
