// The system record SYSTEM.UIO: 1024 bytes of installation settings and of
// the state of the current login, read when the console starts and kept in
// memory for the whole run. Every field is read and written at its offset;
// bytes without a named accessor are carried unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vc::console {

inline constexpr std::size_t kSystemRecordSize = 1024;

// Offsets of the fields.
namespace sysoff {
inline constexpr std::size_t kAccessLevel = 0;
inline constexpr std::size_t kCompanyNumber = 2;
inline constexpr std::size_t kWorkDate = 4;
inline constexpr std::size_t kReserved6 = 6;
inline constexpr std::size_t kLoginFlags8 = 8;
inline constexpr std::size_t kLoginFlags9 = 9;
inline constexpr std::size_t kBaseDirectory = 10;
inline constexpr std::size_t kFormsDirectory = 74;
inline constexpr std::size_t kSystemDirectory = 138;
inline constexpr std::size_t kPalette = 202;
inline constexpr std::size_t kRoles = 212;
inline constexpr std::size_t kFormFieldColour = 212;
inline constexpr std::size_t kTitleRowColour = 213;
inline constexpr std::size_t kMessageColour = 214;
inline constexpr std::size_t kWindowColour = 215;
inline constexpr std::size_t kStatusColour = 216;
inline constexpr std::size_t kMenuColours = 217;
inline constexpr std::size_t kScanTable = 222;
inline constexpr std::size_t kCodeTable = 252;
inline constexpr std::size_t kKeyTableSize = 30;
inline constexpr std::size_t kFieldFill = 282;
inline constexpr std::size_t kFrameChars = 283;
inline constexpr std::size_t kFieldOpen = 294;
inline constexpr std::size_t kFieldClose = 295;
inline constexpr std::size_t kThousandsSep = 296;
inline constexpr std::size_t kDecimalSep = 297;
inline constexpr std::size_t kCollation = 298;
inline constexpr std::size_t kDesktopChar = 554;
inline constexpr std::size_t kDesktopColour = 555;
inline constexpr std::size_t kShadowChar = 556;
inline constexpr std::size_t kShadowColour = 557;
inline constexpr std::size_t kBlockChars = 558;
inline constexpr std::size_t kFormFill = 561;
inline constexpr std::size_t kPrinterArea = 562;
inline constexpr std::size_t kPrinterSetting = 990;
inline constexpr std::size_t kReserved991 = 991;
inline constexpr std::size_t kDefaultPrinter = 992;
inline constexpr std::size_t kApplicationCode = 993;
inline constexpr std::size_t kAlarmFreq = 1002;
inline constexpr std::size_t kAlarmLength = 1004;
inline constexpr std::size_t kRefusalFreq = 1006;
inline constexpr std::size_t kRefusalLength = 1008;
inline constexpr std::size_t kSelectionValue = 1010;
inline constexpr std::size_t kLoginMinute = 1012;
inline constexpr std::size_t kSoundOff = 1014;
inline constexpr std::size_t kErrorIsAlarm = 1015;
inline constexpr std::size_t kReserved1016 = 1016;
}  // namespace sysoff

// Frame characters, in the order of the record.
enum FrameChar : int {
    kTopLeft, kTopRight, kBottomLeft, kBottomRight, kHorizontal, kVertical,
    kTeeDown, kTeeUp, kTeeRight, kTeeLeft, kCross,
};

struct SystemRecord {
    std::array<std::uint8_t, kSystemRecordSize> bytes{};

    // The record the system carries built in.
    static SystemRecord BuiltIn();

    std::uint8_t Byte(std::size_t off) const { return bytes[off]; }
    void SetByte(std::size_t off, std::uint8_t v) { bytes[off] = v; }
    std::int16_t I16(std::size_t off) const;
    void SetI16(std::size_t off, std::int16_t v);
    std::uint16_t U16(std::size_t off) const;
    void SetU16(std::size_t off, std::uint16_t v);
    // Counted text of room n at off.
    std::string_view Text(std::size_t off, std::size_t n) const;
    void SetText(std::size_t off, std::size_t n, std::string_view s);

    std::int16_t AccessLevel() const { return I16(sysoff::kAccessLevel); }
    void SetAccessLevel(std::int16_t v) { SetI16(sysoff::kAccessLevel, v); }
    std::int16_t CompanyNumber() const { return I16(sysoff::kCompanyNumber); }
    void SetCompanyNumber(std::int16_t v) { SetI16(sysoff::kCompanyNumber, v); }
    std::uint16_t WorkDate() const { return U16(sysoff::kWorkDate); }
    void SetWorkDate(std::uint16_t v) { SetU16(sysoff::kWorkDate, v); }
    std::string_view BaseDirectory() const { return Text(sysoff::kBaseDirectory, 63); }
    void SetBaseDirectory(std::string_view s) { SetText(sysoff::kBaseDirectory, 63, s); }
    std::string_view FormsDirectory() const { return Text(sysoff::kFormsDirectory, 63); }
    void SetFormsDirectory(std::string_view s) { SetText(sysoff::kFormsDirectory, 63, s); }
    std::string_view SystemDirectory() const { return Text(sysoff::kSystemDirectory, 63); }
    void SetSystemDirectory(std::string_view s) { SetText(sysoff::kSystemDirectory, 63, s); }
    std::string_view ApplicationCode() const { return Text(sysoff::kApplicationCode, 8); }
    void SetApplicationCode(std::string_view s) { SetText(sysoff::kApplicationCode, 8, s); }

    std::uint8_t Frame(FrameChar f) const { return bytes[sysoff::kFrameChars + f]; }
    std::uint8_t FieldFill() const { return bytes[sysoff::kFieldFill]; }
    std::uint8_t FormFill() const { return bytes[sysoff::kFormFill]; }
    char ThousandsSeparator() const { return static_cast<char>(bytes[sysoff::kThousandsSep]); }
    char DecimalSeparator() const { return static_cast<char>(bytes[sysoff::kDecimalSep]); }
    std::uint8_t Collation(std::uint8_t c) const { return bytes[sysoff::kCollation + c]; }
    bool SoundOff() const { return bytes[sysoff::kSoundOff] != 0; }
};
static_assert(sizeof(SystemRecord) == kSystemRecordSize);

}  // namespace vc::console
