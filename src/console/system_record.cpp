/*
 * Supplies the built-in settings record, the typed access to its bytes and the link that lets the
 * conversion code read it. BuiltIn starts from 1024 zero bytes and fills chosen offsets, so a
 * field it doesn't set stays 0 or empty. The link is installed during static initialisation and
 * looks the record up at each call, so later loads and resets take effect without linking again.
 */
#include "console/system_record.h"

#include "console/state.h"
#include "convert/system_link.h"
#include "core/bytes.h"

#include <algorithm>
#include <cstring>

namespace vc::console {

using namespace sysoff;

SystemRecord SystemRecord::BuiltIn() {
    SystemRecord r;
    r.SetI16(kAccessLevel, -2);
    r.SetI16(kReserved6, 1);
    const std::uint8_t palette[10] = {0x07, 0x07, 0x70, 0x0F, 0xF0, 0, 0, 0, 0, 0};
    std::memcpy(&r.bytes[kPalette], palette, sizeof palette);
    // Roles hold colour numbers, not attributes: the status role, at offset 216, is 2, which
    // selects palette entry 2, 0x70.
    const std::uint8_t roles[10] = {3, 2, 2, 2, 2, 0, 2, 1, 0, 1};
    std::memcpy(&r.bytes[kRoles], roles, sizeof roles);
    // The literal is split because "\x08A" would be read as one hex escape. The copy leaves out
    // the closing null; 18 of the 30 entries are filled.
    const char scan[] =
        "GOIQHPMKRS;<?@CD\x08"
        "A";
    std::memcpy(&r.bytes[kScanTable], scan, sizeof scan - 1);
    const std::uint8_t codes[] = {0x1E, 0x1A, 0x0E, 0x02, 0x0B, 0x16, 0x0C, 0x08, 0x09,
                                  0x04, 0x17, 0x07, 0x05, 0x18, 0x10, 0x03, 0x7F, 0x13};
    std::memcpy(&r.bytes[kCodeTable], codes, sizeof codes);
    r.bytes[kFieldFill] = '_';
    const std::uint8_t frame[11] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC2, 0xC1, 0xC3, 0xB4, 0xC5};
    std::memcpy(&r.bytes[kFrameChars], frame, sizeof frame);
    r.bytes[kFieldOpen] = '[';
    r.bytes[kFieldClose] = ']';
    r.bytes[kThousandsSep] = ',';
    r.bytes[kDecimalSep] = '.';
    for (int i = 0; i < 256; ++i) r.bytes[kCollation + i] = static_cast<std::uint8_t>(i);
    r.bytes[kDesktopChar] = 0xB1;
    r.bytes[kDesktopColour] = 1;
    r.bytes[kShadowChar] = 0xB0;
    r.bytes[kShadowColour] = 1;
    r.bytes[kBlockChars] = 0xDB;
    r.bytes[kBlockChars + 1] = 0xB1;
    r.bytes[kBlockChars + 2] = 0xB0;
    r.bytes[kFormFill] = '.';
    r.bytes[kPrinterSetting] = 1;
    r.bytes[kDefaultPrinter] = 1;
    r.SetApplicationCode("Vornekas");
    // Must not be 0: UpgradeOldRecord takes a zero here as the older layout and copies this value
    // in.
    r.SetU16(kAlarmFreq, 1000);
    r.SetU16(kAlarmLength, 400);
    r.SetU16(kRefusalFreq, 100);
    r.SetU16(kRefusalLength, 100);
    return r;
}

std::int16_t SystemRecord::I16(std::size_t off) const { return GetI16(bytes.data(), off); }
void SystemRecord::SetI16(std::size_t off, std::int16_t v) { PutI16(bytes.data(), off, v); }
std::uint16_t SystemRecord::U16(std::size_t off) const { return GetU16(bytes.data(), off); }
void SystemRecord::SetU16(std::size_t off, std::uint16_t v) { PutU16(bytes.data(), off, v); }

std::string_view SystemRecord::Text(std::size_t off, std::size_t n) const { return GetPStr(bytes.data(), off, n); }

void SystemRecord::SetText(std::size_t off, std::size_t n, std::string_view s) { PutPStr(bytes.data(), off, n, s); }

namespace {

// The conversions read the separators and the working date of the record in
// use. Installed before the program starts: every program that holds a
// system record has this file.
[[maybe_unused]] const bool kConversionsLinked = [] {
    // The lambdas keep no reference to the state, which ResetConsoleState replaces.
    convert::SetSystemLink({[] { return Sys().DecimalSeparator(); }, [] { return Sys().ThousandsSeparator(); },
                            [] { return Sys().WorkDate(); }});
    return true;
}();

}  // namespace

}  // namespace vc::console
