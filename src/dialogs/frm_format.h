// The bytes of a forms file (.FRM): a 512-byte directory of at most 85
// entries (form number, item number, position in units of 16 bytes), and
// at each position a 40-byte header followed by the form's labels, texts
// and fields. Little-endian throughout.
#pragma once

#include "core/counted_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vc::dialogs {

static_assert(std::endian::native == std::endian::little, "the forms records are read as they lie in the file");

inline constexpr std::size_t kFrmDirectorySize = 512;
inline constexpr int kFrmMaxForms = 85;
inline constexpr std::size_t kFrmHeaderSize = 40;
inline constexpr std::size_t kFrmTextSize = 34;
inline constexpr std::size_t kFrmLabelSize = 54;
inline constexpr std::size_t kFrmFieldSize = 24;
// The records of a form and its header lie in one block of the tracked
// heap, at most 65520 bytes.
inline constexpr std::size_t kFrmMaxRecordBytes = 65520 - kFrmHeaderSize;

// Field types.
enum FieldType : std::uint8_t {
    kFieldInt16 = 0,
    kFieldDate = 1,
    kFieldText = 2,     // fixed text of size bytes
    kFieldCounted = 3,  // length-prefixed text of size bytes
    kFieldInt32 = 4,
    kFieldBits = 5,   // size bits of a 16-bit word
    kFieldYesNo = 6,  // one bit of a 16-bit word
    kFieldByte = 7,
    kFieldNumber = 8,  // double
    kFieldTime = 9,    // 16-bit minutes
    kFieldNone = 10,
    kFieldAmount = 11,  // double, a book-currency amount
};
inline constexpr int kFieldTypeCount = 12;

// Option bits of a field.
enum FieldOption : std::uint16_t {
    kOptKeep = 1u << 0,
    kOptEnds = 1u << 1,
    kOptNoClear = 1u << 2,
    kOptNeverClear = 1u << 3,
    kOptEnterMask = 3u << 4,  // 0 next, 1 previous, 2 as Down, 3 as Up
    kOptTypeFlag = 1u << 6,   // signed / weekday / digits only / pad with blanks
    kOptThousands = 1u << 7,
    kOptNoBrackets = 1u << 8,
    kOptAccessMask = 7u << 9,
    kOptResume = 1u << 15,
};

#pragma pack(push, 1)
struct FormHeader {
    std::int16_t textCount;
    std::int16_t fieldCount;
    std::int16_t labelCount;
    // Link slots, filled when the form is loaded (indices + 1, 0 for none);
    // their stored contents are ignored.
    std::uint32_t firstField, firstText, firstLabel, currentField, currentLabel;
    std::uint8_t frameLeft, frameRight, frameTop, frameBottom;
    std::uint8_t windowLeft, windowRight, windowTop, windowBottom;
    std::uint8_t frameOn;
    std::uint8_t windowOn;
    std::int16_t helpForm;  // help pages of this form; in a help page, the next page
    std::int16_t colour;
};

struct FormText {
    std::uint8_t col, row;
    PString<27> text;
    std::uint32_t link;
};

struct FormLabel {
    std::uint8_t col, row;
    std::uint32_t link1, link2;
    std::uint8_t reserved[10];
    PString<33> text;
};

struct FormField {
    std::uint8_t number;
    std::uint8_t helpItem;
    std::uint8_t col, row;
    std::uint8_t decimals;
    std::uint8_t skip;
    std::uint8_t shown;
    std::uint8_t size;  // bytes, or bits for types 5 and 6
    std::uint8_t width;
    std::uint8_t type;
    std::uint16_t offset;
    std::uint16_t options;
    std::uint16_t look;  // colour 0-3, first bit 4-7, Up count 8-11, Down count 12-15
    std::uint32_t prev, next;

    int Colour() const { return look & 15; }
    int FirstBit() const { return (look >> 4) & 15; }
    int UpCount() const { return (look >> 8) & 15; }
    int DownCount() const { return (look >> 12) & 15; }
    int EnterMove() const { return (options >> 4) & 3; }
    int AccessLevel() const { return (options >> 9) & 7; }
    bool Has(FieldOption o) const { return (options & o) != 0; }
};
#pragma pack(pop)

static_assert(sizeof(FormHeader) == kFrmHeaderSize);
static_assert(sizeof(FormText) == kFrmTextSize);
static_assert(sizeof(FormLabel) == kFrmLabelSize);
static_assert(sizeof(FormField) == kFrmFieldSize);

// One directory entry.
struct FrmEntry {
    std::int16_t form = 0;
    std::int16_t item = 0;
    std::uint16_t position = 0;  // units of 16 bytes
};
// The n entries of a directory, or an error text when it is damaged
// (short, or a count outside 0..85).
struct FrmDirectory {
    std::vector<FrmEntry> entries;
    std::string error;
};
FrmDirectory ReadFrmDirectory(std::span<const std::uint8_t> bytes);

// Bytes of the records after the header, or -1 when the counts are negative
// or the records would not fit one block.
std::int64_t FormRecordBytes(const FormHeader& h);
// What is wrong with a field record that the screen code could not use, or
// empty: an unknown type, bits beyond their word, a size beyond the value
// buffer.
std::string CheckFieldRecord(const FormField& f);

// A whole form as the compiler and decompiler see it.
struct FormDefinition {
    std::int16_t form = 0;
    std::int16_t item = 0;
    FormHeader header{};
    std::vector<FormLabel> labels;
    std::vector<FormText> texts;
    std::vector<FormField> fields;
};

// Every form of a file, or the first thing found wrong with the bytes.
struct FrmContents {
    std::vector<FormDefinition> forms;
    std::string error;
};
FrmContents ReadFormsFile(std::span<const std::uint8_t> bytes);

// The bytes of a forms file: the forms in the order given, each at the next
// multiple of 16 bytes. Counts are taken from the vectors. Fails (error set)
// for more than 85 forms or a file too long for the 16-bit positions.
struct FrmBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;
};
FrmBytes WriteFormsFile(const std::vector<FormDefinition>& forms);

}  // namespace vc::dialogs
