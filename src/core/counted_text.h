// Counted text: one length byte followed by room for N characters of code
// page 737, exactly N + 1 bytes, as record layouts hold it (string[N]).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vc {

template <std::size_t N>
struct PString {
    static_assert(N >= 1 && N <= 255, "a counted text holds 1 to 255 characters");
    std::uint8_t len = 0;
    char ch[N] = {};

    PString() = default;
    PString(std::string_view s) { assign(s); }  // NOLINT: converting on purpose

    static constexpr std::size_t capacity() { return N; }

    // Takes at most N characters. The bytes after the new length are left as
    // they were, as in the stored files.
    void assign(std::string_view s) {
        len = static_cast<std::uint8_t>(std::min(s.size(), N));
        std::memcpy(ch, s.data(), len);
    }
    PString& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    // A length byte above N (a damaged record) reads as N characters.
    std::size_t size() const { return std::min<std::size_t>(len, N); }
    bool empty() const { return size() == 0; }
    std::string_view view() const { return {ch, size()}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }  // NOLINT
    void clear() {
        len = 0;
        std::memset(ch, 0, N);
    }
};

template <std::size_t N>
bool operator==(const PString<N>& a, std::string_view b) {
    return a.view() == b;
}

static_assert(sizeof(PString<8>) == 9);
static_assert(sizeof(PString<255>) == 256);

}  // namespace vc
