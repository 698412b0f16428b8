/*
 * Folds characters to the scan code of their key, so that a search typed in either case, in Latin
 * or in Greek, finds the same items. Table() builds the map, and KeyFold looks a character up in
 * it. FoldedStartMatches folds the text itself but expects a search that has already gone through
 * KeyFold.
 */
#include "dialogs/pick_list.h"

#include "core/cp737.h"

#include <algorithm>
#include <array>

namespace vc::dialogs {

namespace {

struct FoldRow {
    std::uint8_t scan;
    std::string_view chars;
};

constexpr auto kQ = "Qq"_cp;
constexpr auto kW = "Wwς"_cp;
constexpr auto kE = "EeΕεέ"_cp;
constexpr auto kR = "RrΡρ"_cp;
constexpr auto kT = "TtΤτ"_cp;
constexpr auto kY = "YyΥυύ"_cp;
constexpr auto kU = "UuΘθ"_cp;
constexpr auto kI = "IiΙιί"_cp;
constexpr auto kO = "OoΟοό"_cp;
constexpr auto kP = "PpΠπ"_cp;
constexpr auto kA = "AaΑαά"_cp;
constexpr auto kS = "SsΣσ"_cp;
constexpr auto kD = "DdΔδ"_cp;
constexpr auto kF = "FfΦφ"_cp;
constexpr auto kG = "GgΓγ"_cp;
constexpr auto kH = "HhΗηή"_cp;
constexpr auto kJ = "JjΞξ"_cp;
constexpr auto kK = "KkΚκ"_cp;
constexpr auto kL = "LlΛλ"_cp;
constexpr auto kZ = "ZzΖζ"_cp;
constexpr auto kX = "XxΧχ"_cp;
constexpr auto kC = "CcΨψ"_cp;
constexpr auto kV = "VvΩωώ"_cp;
constexpr auto kB = "BbΒβ"_cp;
constexpr auto kN = "NnΝν"_cp;
constexpr auto kM = "MmΜμ"_cp;

// Built on the first call and shared by later ones. The array starts at zero, so characters found
// in no row fold to 0 and count as equal to each other.
const std::array<std::uint8_t, 256>& Table() {
    static const std::array<std::uint8_t, 256> t = [] {
        std::array<std::uint8_t, 256> a{};
        const FoldRow rows[] = {
            {0x01, "\x1B"}, {0x02, "1!"}, {0x03, "2@"},  {0x04, "3#"}, {0x05, "4$"}, {0x06, "5%"}, {0x07, "6^"},
            {0x08, "7&"},   {0x09, "8*"}, {0x0A, "9("},  {0x0B, "0)"}, {0x0C, "-_"}, {0x0D, "=+"}, {0x10, kQ},
            {0x11, kW},     {0x12, kE},   {0x13, kR},    {0x14, kT},   {0x15, kY},   {0x16, kU},   {0x17, kI},
            {0x18, kO},     {0x19, kP},   {0x1A, "[{"},  {0x1B, "]}"}, {0x1E, kA},   {0x1F, kS},   {0x20, kD},
            {0x21, kF},     {0x22, kG},   {0x23, kH},    {0x24, kJ},   {0x25, kK},   {0x26, kL},   {0x27, ";:"},
            {0x28, "'\""},  {0x29, "`~"}, {0x2B, "\\|"}, {0x2C, kZ},   {0x2D, kX},   {0x2E, kC},   {0x2F, kV},
            {0x30, kB},     {0x31, kN},   {0x32, kM},    {0x33, ",<"}, {0x34, ".>"}, {0x35, "/?"}, {0x39, " "},
        };
        // S, s, Σ and σ end up at 0x1F. The cast is needed because Greek letters lie above 127 and
        // a signed char would give a negative index.
        for (const FoldRow& r : rows)
            for (char c : r.chars) a[static_cast<std::uint8_t>(c)] = r.scan;
        return a;
    }();
    return t;
}

}  // namespace

std::uint8_t KeyFold(std::uint8_t ch) { return Table()[ch]; }

// The leading spaces skipped here include the one that ListAdd puts before an item. Comparison
// stops at the shorter of the two, so an empty text matches any search.
bool FoldedStartMatches(std::string_view text, std::string_view foldedSearch) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    const std::size_t n = std::min(text.size(), foldedSearch.size());
    for (std::size_t k = 0; k < n; ++k)
        if (KeyFold(static_cast<std::uint8_t>(text[k])) != static_cast<std::uint8_t>(foldedSearch[k])) return false;
    return true;
}

}  // namespace vc::dialogs
