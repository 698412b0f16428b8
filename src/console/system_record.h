// The system record SYSTEM.UIO: 1024 bytes of installation settings and of
// the state of the current login, read when the console starts and kept in
// memory for the whole run. Every field is read and written at its offset;
// bytes without a named accessor are carried unchanged.
//
// SYSTEM.UIO, kSystemRecordSize bytes, little-endian; text is counted: one
// length byte, then up to n characters of code page 737 (string[n], n + 1
// bytes). The offsets are the constants of namespace sysoff below.
//
//   offset  size  meaning                                   sysoff::
//   0       2     i16 access level of the operator; -2 none  kAccessLevel
//   2       2     i16 selected company                       kCompanyNumber
//   4       2     u16 working date, packed                   kWorkDate
//   6       2     i16 reserved, 1                            kReserved6
//   8       1     flags of company selection and login       kLoginFlags8
//   9       1     flags of company selection and login       kLoginFlags9
//   10      64    string[63] base directory                  kBaseDirectory
//   74      64    string[63] forms directory                 kFormsDirectory
//   138     64    string[63] system directory                kSystemDirectory
//   202     10    palette: attributes of colours 0 to 9      kPalette
//   212     10    colour roles: form field 212, title row     kRoles (kFormFieldColour,
//                 213, message 214, window 215, status        kTitleRowColour, kMessageColour,
//                 216, menus 217-221                          kWindowColour, kStatusColour,
//                                                             kMenuColours)
//   222     30    key scan table                             kScanTable (kKeyTableSize)
//   252     30    key code table                             kCodeTable (kKeyTableSize)
//   282     1     fill of empty field positions, "_"         kFieldFill
//   283     11    frame characters, in FrameChar order       kFrameChars
//   294     1     opening mark of form fields, "["           kFieldOpen
//   295     1     closing mark of form fields, "]"           kFieldClose
//   296     1     thousands separator, ","                   kThousandsSep
//   297     1     decimal separator, "."                     kDecimalSep
//   298     256   collating table (identity built in)        kCollation
//   554     1     desktop character                          kDesktopChar
//   555     1     desktop colour number                      kDesktopColour
//   556     1     shadow character (0: keep the cell's)      kShadowChar
//   557     1     shadow colour number (0: keep the cell's)  kShadowColour
//   558     3     reserved (block characters)                kBlockChars
//   561     1     fill of empty form fields, "."             kFormFill
//   562     428   printer settings area                      kPrinterArea
//   990     1     printer setting                            kPrinterSetting
//   991     1     reserved                                   kReserved991
//   992     1     default printer number                     kDefaultPrinter
//   993     9     string[8] application code                 kApplicationCode
//   1002    2     u16 alarm tone, Hz                         kAlarmFreq
//   1004    2     u16 alarm tone, ms                         kAlarmLength
//   1006    2     u16 refusal tone, Hz                       kRefusalFreq
//   1008    2     u16 refusal tone, ms                       kRefusalLength
//   1010    2     i16 value of company selection, for login  kSelectionValue
//   1012    2     i16 a time of day in minutes (login)       kLoginMinute
//   1014    1     sound off when not 0                       kSoundOff
//   1015    1     error sound is the alarm tone when not 0   kErrorIsAlarm
//   1016    8     reserved                                   kReserved1016
//
// SystemRecord::BuiltIn (system_record.cpp) holds the values the system
// carries built in.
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
    kTopLeft,
    kTopRight,
    kBottomLeft,
    kBottomRight,
    kHorizontal,
    kVertical,
    kTeeDown,
    kTeeUp,
    kTeeRight,
    kTeeLeft,
    kCross,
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
