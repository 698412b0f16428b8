// A forms file built byte by byte from the layout: directory, form header,
// then labels, texts and fields, read back by the forms reader and written
// again by the forms writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dialogs/frm_format.h"

namespace vc::audit {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores v low byte first, so 0x2105 goes in as 05 21. The checked at() throws when either byte
// lies beyond the buffer, which must therefore have its full size beforehand.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
// A text is a length byte followed by its characters, without a terminator: "LAB" becomes 3, 'L',
// 'A', 'B'. The caller must leave room for the characters, since memcpy checks no range.
void PutText(Bytes& b, std::size_t at, const char* s) {
    b.at(at) = static_cast<std::uint8_t>(std::strlen(s));
    std::memcpy(b.data() + at + 1, s, std::strlen(s));
}

// Two forms: 9901-4 with one label, one text and one field at 512, and an
// empty 5108-1 at the next multiple of 16 (512 + 152 -> 672).
Bytes HandMadeFormsFile(std::vector<std::size_t>& linkBytes) {
    Bytes b(672 + 40, 0);
    // The directory holds the number of forms, then three words per form: form, item and file
    // position divided by 16, so 512 is stored as 32 and 672 as 42.
    Put16(b, 0, 2);
    Put16(b, 2, 9901);
    Put16(b, 4, 4);
    Put16(b, 6, 512 / 16);
    Put16(b, 8, 5108);
    Put16(b, 10, 1);
    Put16(b, 12, 672 / 16);
    // The first form takes 40 bytes of header, 54 of label, 34 of text and 24 of field, 152
    // together, and ends at 664.
    const std::size_t h = 512;
    Put16(b, h + 0, 1);  // texts
    Put16(b, h + 2, 1);  // fields
    Put16(b, h + 4, 1);  // labels
    // Link bytes hold 0xEE instead of a meaningful value, and their positions go into linkBytes so
    // that the comparison after writing can leave them out.
    for (std::size_t i = 6; i < 26; ++i) {
        b[h + i] = 0xEE;
        linkBytes.push_back(h + i);
    }
    const std::uint8_t box[] = {1, 78, 2, 20, 2, 77, 3, 19, 1, 0};
    std::memcpy(b.data() + h + 26, box, sizeof box);
    Put16(b, h + 36, 9905);
    Put16(b, h + 38, 2);
    const std::size_t label = h + 40;
    b[label] = 5;
    b[label + 1] = 6;
    for (std::size_t i = 2; i < 10; ++i) {
        b[label + i] = 0xEE;
        linkBytes.push_back(label + i);
    }
    PutText(b, label + 20, "LAB");
    const std::size_t text = label + 54;
    b[text] = 7;
    b[text + 1] = 8;
    PutText(b, text + 2, "TEXT");
    for (std::size_t i = 30; i < 34; ++i) {
        b[text + i] = 0xEE;
        linkBytes.push_back(text + i);
    }
    const std::size_t field = text + 34;
    const std::uint8_t first[] = {3, 2, 10, 11, 2, 1, 0, 8, 12, 8};
    std::memcpy(b.data() + field, first, sizeof first);
    // The two bytes differ, so a read in the wrong byte order would give 0x0201.
    Put16(b, field + 10, 0x0102);
    Put16(b, field + 12, 0x0081);
    // One word carries four values, from the lowest nibble up: colour 5, first bit 0, up count 1,
    // down count 2.
    Put16(b, field + 14, 0x2105);
    for (std::size_t i = 16; i < 24; ++i) {
        b[field + i] = 0xEE;
        linkBytes.push_back(field + i);
    }
    return b;
}

TEST(FormsFileLayoutTest, HandMadeFileReadsAndWritesBack) {
    std::vector<std::size_t> links;
    const Bytes file = HandMadeFormsFile(links);
    const dialogs::FrmContents c = dialogs::ReadFormsFile(file);
    ASSERT_TRUE(c.error.empty()) << c.error;
    ASSERT_EQ(c.forms.size(), 2u);
    const dialogs::FormDefinition& f = c.forms[0];
    EXPECT_EQ(f.form, 9901);
    EXPECT_EQ(f.item, 4);
    EXPECT_EQ(f.header.frameLeft, 1);
    EXPECT_EQ(f.header.windowBottom, 19);
    EXPECT_EQ(f.header.frameOn, 1);
    EXPECT_EQ(f.header.helpForm, 9905);
    EXPECT_EQ(f.header.colour, 2);
    ASSERT_EQ(f.labels.size(), 1u);
    EXPECT_EQ(f.labels[0].col, 5);
    EXPECT_EQ(f.labels[0].row, 6);
    EXPECT_EQ(f.labels[0].text.view(), "LAB");
    ASSERT_EQ(f.texts.size(), 1u);
    EXPECT_EQ(f.texts[0].col, 7);
    EXPECT_EQ(f.texts[0].text.view(), "TEXT");
    ASSERT_EQ(f.fields.size(), 1u);
    const dialogs::FormField& x = f.fields[0];
    EXPECT_EQ(x.number, 3);
    EXPECT_EQ(x.helpItem, 2);
    EXPECT_EQ(x.col, 10);
    EXPECT_EQ(x.row, 11);
    EXPECT_EQ(x.decimals, 2);
    EXPECT_EQ(x.skip, 1);
    EXPECT_EQ(x.size, 8);
    EXPECT_EQ(x.width, 12);
    EXPECT_EQ(x.type, 8);
    EXPECT_EQ(x.offset, 0x0102);
    EXPECT_EQ(x.Colour(), 5);
    EXPECT_EQ(x.FirstBit(), 0);
    EXPECT_EQ(x.UpCount(), 1);
    EXPECT_EQ(x.DownCount(), 2);
    EXPECT_TRUE(x.Has(dialogs::kOptKeep));
    EXPECT_TRUE(x.Has(dialogs::kOptThousands));
    EXPECT_EQ(c.forms[1].form, 5108);
    EXPECT_EQ(c.forms[1].item, 1);

    const dialogs::FrmBytes again = dialogs::WriteFormsFile(c.forms);
    ASSERT_TRUE(again.error.empty()) << again.error;
    // The written file may be longer, but a shorter one has to stop the test here because the loop
    // below indexes up to byte 711.
    ASSERT_GE(again.bytes.size(), 672u + 40);
    for (std::size_t i = 0; i < 672 + 40; ++i) {
        bool link = false;
        // Outside the link bytes the match is exact, including the zeros after the directory and
        // in the gap from 664 to 671.
        for (std::size_t l : links) link = link || l == i;
        if (!link) {
            EXPECT_EQ(again.bytes[i], file[i]) << "byte " << i;
        }
    }
}

}  // namespace
}  // namespace vc::audit
