// Little-endian reading and writing of fixed record layouts.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vc {

// As in all the routines here, no length is checked: the caller must make sure that the value lies
// wholly within the record at off.
inline std::uint8_t GetU8(const void* p, std::size_t off) { return static_cast<const std::uint8_t*>(p)[off]; }
inline std::uint16_t GetU16(const void* p, std::size_t off) {
    const auto* b = static_cast<const std::uint8_t*>(p) + off;
    // Building the value from single bytes makes it independent of alignment and of the machine's
    // byte order: 34 12 reads as 0x1234.
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
// Goes through the unsigned value and keeps its bits: FF FF is 65535 there and -1 here.
inline std::int16_t GetI16(const void* p, std::size_t off) { return static_cast<std::int16_t>(GetU16(p, off)); }
inline std::uint32_t GetU32(const void* p, std::size_t off) {
    const auto* b = static_cast<const std::uint8_t*>(p) + off;
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
inline std::int32_t GetI32(const void* p, std::size_t off) { return static_cast<std::int32_t>(GetU32(p, off)); }
// 64-bit words as one move each (the journal's entries are made of them, one
// for each record a pass changes); the same bytes on any machine.
inline std::uint64_t GetU64(const void* p, std::size_t off) {
    std::uint64_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(p) + off, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}
inline double GetF64(const void* p, std::size_t off) {
    double d;
    // Copied rather than read through a double pointer, because off need not be a multiple of 8.
    std::memcpy(&d, static_cast<const std::uint8_t*>(p) + off, 8);
    return d;
}
inline float GetF32(const void* p, std::size_t off) {
    float f;
    std::memcpy(&f, static_cast<const std::uint8_t*>(p) + off, 4);
    return f;
}

inline void PutU8(void* p, std::size_t off, std::uint8_t v) { static_cast<std::uint8_t*>(p)[off] = v; }
inline void PutU16(void* p, std::size_t off, std::uint16_t v) {
    auto* b = static_cast<std::uint8_t*>(p) + off;
    // The low byte goes first, so 0x1234 is stored as 34 12, matching GetU16.
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutI16(void* p, std::size_t off, std::int16_t v) { PutU16(p, off, static_cast<std::uint16_t>(v)); }
inline void PutU32(void* p, std::size_t off, std::uint32_t v) {
    auto* b = static_cast<std::uint8_t*>(p) + off;
    // Byte i takes bits 8 * i to 8 * i + 7, the order in which GetU32 puts them together.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutI32(void* p, std::size_t off, std::int32_t v) { PutU32(p, off, static_cast<std::uint32_t>(v)); }
inline void PutU64(void* p, std::size_t off, std::uint64_t v) {
    // v is a copy, so swapping it does not touch the caller's value.
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(static_cast<std::uint8_t*>(p) + off, &v, sizeof v);
}
inline void PutF64(void* p, std::size_t off, double v) { std::memcpy(static_cast<std::uint8_t*>(p) + off, &v, 8); }
inline void PutF32(void* p, std::size_t off, float v) { std::memcpy(static_cast<std::uint8_t*>(p) + off, &v, 4); }

// A counted text stored at off with room for n characters.
inline std::string_view GetPStr(const void* p, std::size_t off, std::size_t n) {
    // The length byte is at off and the characters start at off + 1, so the field takes n + 1
    // bytes. The view points into the record and holds only while the record stays in place and
    // unchanged.
    const auto* b = static_cast<const std::uint8_t*>(p) + off;
    // A length byte of 200 in a field for 20 reads as 20, so the view never runs beyond the field.
    std::size_t len = b[0] > n ? n : b[0];
    return {reinterpret_cast<const char*>(b + 1), len};
}
inline void PutPStr(void* p, std::size_t off, std::size_t n, std::string_view s) {
    auto* b = static_cast<std::uint8_t*>(p) + off;
    // n must be at most 255 for the length to fit its byte. Bytes after the new text keep their
    // old content: "AB" over "HELLO" leaves "ABLLO" with length 2.
    std::size_t len = s.size() > n ? n : s.size();
    b[0] = static_cast<std::uint8_t>(len);
    std::memcpy(b + 1, s.data(), len);
}

// n bytes as upper-case hexadecimal digits, two a byte, for dumps and reports.
inline std::string HexText(const void* p, std::size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto* b = static_cast<const std::uint8_t*>(p);
    std::string s;
    s.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // The high half of the byte comes first, so 0x2F gives "2F". b is unsigned, which keeps
        // both indexes within 0 to 15.
        s += kDigits[b[i] >> 4];
        s += kDigits[b[i] & 15];
    }
    return s;
}

}  // namespace vc
