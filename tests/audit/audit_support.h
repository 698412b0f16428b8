// Helpers of the file-format checks: raw bytes of a file and little-endian
// reads written out by hand, so that no layout constant of the code under
// test is used to check the code itself.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vc::audit {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::uint32_t Le(const Bytes& b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}
inline std::int32_t Le32(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(Le(b, at, 4)); }
inline std::uint32_t Le16(const Bytes& b, std::size_t at) { return Le(b, at, 2); }

inline bool AllZero(const Bytes& b, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (b.at(i) != 0) return false;
    return true;
}

}  // namespace vc::audit
