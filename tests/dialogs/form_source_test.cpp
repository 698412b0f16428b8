/*
 * Checks the way from form sources to the binary forms file and back: sources are parsed and
 * compiled, the bytes are read into definitions, and these can be written out as sources again.
 * The first tests pin down the layout of the file and show that a round trip keeps its bytes. The
 * later ones give faulty sources and damaged files, which must come back as error texts. Errors
 * are returned in the results, so each test looks at them before it uses the rest.
 */
#include "dialogs/form_source.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/frm_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace vc::dialogs {
namespace {

const std::string kTestForms = std::string(VATCONV_SOURCE_DIR) + "/tests/dialogs/data/DLGTEST";

// A file that does not open gives an empty vector and no error of its own.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(FormSource, CompilesEveryFieldTypeIntoTheRecordsOfTheFile) {
    const CompiledForms c = CompileFormsDirectory(kTestForms);
    ASSERT_TRUE(c.errors.empty()) << c.errors[0].Text();
    const FrmContents r = ReadFormsFile(c.bytes);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.forms.size(), 4u);
    // Directory in form/item order, each form at a multiple of 16 bytes.
    EXPECT_EQ(GetI16(c.bytes.data(), 0), 4);
    // A directory entry takes 6 bytes after the leading count: form, item and position. The first
    // entry is therefore at 2 and the second at 8.
    EXPECT_EQ(GetI16(c.bytes.data(), 2), 100);
    EXPECT_EQ(GetI16(c.bytes.data(), 4), 1);
    // Positions are stored in units of 16 bytes, so the first form, at byte 512, is entered as 32.
    EXPECT_EQ(GetU16(c.bytes.data(), 6), 512 / 16);
    EXPECT_EQ(GetI16(c.bytes.data(), 8), 200);

    const FormDefinition& f = r.forms[0];
    EXPECT_EQ(f.header.frameOn, 1);
    EXPECT_EQ(f.header.windowLeft, 1);
    EXPECT_EQ(f.header.helpForm, 200);
    ASSERT_EQ(f.fields.size(), 13u);
    ASSERT_EQ(f.texts.size(), 12u);
    EXPECT_EQ(f.texts[0].text.view(), "Ποσότητα :"_cp.view());
    EXPECT_EQ(f.labels[0].reserved[9], 0x0A);
    // The offsets are those of TestRecord in forms_fixture.h, so the record, the form source and
    // this table must change together. The last field has no data and so neither size, width nor
    // offset.
    struct {
        int type, size, width, offset;
        std::uint16_t options;
    } want[] = {
        {0, 2, 6, 0, kOptKeep | kOptTypeFlag},
        {1, 2, 12, 2, kOptKeep | kOptTypeFlag},
        {2, 10, 10, 4, kOptKeep},
        {3, 11, 8, 14, kOptKeep | kOptResume},
        {4, 4, 9, 26, kOptKeep},
        {5, 3, 2, 30, kOptKeep},
        {6, 1, 1, 30, kOptKeep},
        {7, 1, 3, 32, kOptKeep},
        {8, 8, 12, 34, kOptKeep | kOptThousands | kOptTypeFlag},
        {9, 2, 5, 42, 0},
        {8, 8, 9, 44, kOptThousands},
        {2, 6, 6, 52, kOptTypeFlag | kOptNoBrackets | kOptEnds | (1 << 4) | (3 << 9) | kOptNoClear | kOptNeverClear},
        {10, 0, 0, 0, 0},
    };
    for (std::size_t i = 0; i < 13; ++i) {
        const FormField& x = f.fields[i];
        EXPECT_EQ(x.number, i + 1);
        EXPECT_EQ(x.type, want[i].type) << i;
        EXPECT_EQ(x.size, want[i].size) << i;
        EXPECT_EQ(x.width, want[i].width) << i;
        EXPECT_EQ(x.offset, want[i].offset) << i;
        EXPECT_EQ(x.options, want[i].options) << i;
    }
    // Fields 6 and 7 share the word at offset 30. Their sizes count bits: three from bit 4 on, and
    // the single bit 3.
    EXPECT_EQ(f.fields[5].FirstBit(), 4);
    EXPECT_EQ(f.fields[6].FirstBit(), 3);
    EXPECT_EQ(f.fields[10].skip, 1);
    EXPECT_EQ(f.fields[10].Colour(), 2);
    EXPECT_EQ(f.fields[11].UpCount(), 2);
    EXPECT_EQ(f.fields[11].DownCount(), 3);
    EXPECT_EQ(f.fields[11].AccessLevel(), 3);
    EXPECT_EQ(f.fields[11].EnterMove(), 1);
    EXPECT_EQ(f.fields[0].helpItem, 1);
}

TEST(FormSource, ADecompiledFileCompilesToTheSameBytes) {
    for (const std::string& dir : {kTestForms, std::string(VATCONV_SOURCE_DIR) + "/forms/FL00"}) {
        const CompiledForms c = CompileFormsDirectory(dir);
        ASSERT_TRUE(c.errors.empty()) << c.errors[0].Text();
        const DecompiledForms d = DecompileFormsFile(c.bytes);
        ASSERT_TRUE(d.error.empty()) << d.error;
        // Bytes are compared rather than source texts, so a source may be laid out differently as
        // long as it means the same form.
        const CompiledForms again = CompileFormSources(d.sources);
        ASSERT_TRUE(again.errors.empty()) << again.errors[0].Text();
        EXPECT_EQ(again.bytes, c.bytes) << dir;
    }
}

TEST(FormSource, TheBuildCompilesTheInstallationForms) {
    // This reads what the build wrote, so the forms must have been built from the present sources
    // before the test runs.
    const std::vector<std::uint8_t> built = ReadAll(std::string(VATCONV_BUILD_DIR) + "/forms/FL00.FRM");
    const CompiledForms c = CompileFormsDirectory(std::string(VATCONV_SOURCE_DIR) + "/forms/FL00");
    ASSERT_TRUE(c.errors.empty());
    EXPECT_EQ(built, c.bytes);
    std::string error;
    // The dump joins the sources of all forms, each under a line with its file name.
    const std::string dump = DumpFormsFile(built, error);
    EXPECT_TRUE(error.empty());
    EXPECT_NE(dump.find("=== 0-0.txt\n"), std::string::npos);
    EXPECT_NE(dump.find("=== 0-1.txt\n"), std::string::npos);
}

TEST(FormSource, SourceErrorsNameTheFileTheLineAndTheFault) {
    // With its brackets this field covers columns 9 to 14: one before column 10, four of width and
    // one after.
    const std::string ok = "field 1 int16 col=10 row=5 offset=0 width=4\n";
    // Columns count from 0, so field 2 at 69 with 12 columns would end on column 80, one past the
    // last. In the overlap case col=15 puts the left bracket on column 14, where field 1 has its
    // right one.
    struct {
        const char* file;
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"1-1.txt", "text 3 2 \"abc\n", 1, "the text has no closing quote"},
        {"1-1.txt", "colour 2\ncolour 3\n", 2, "colour is given twice"},
        {"1-1.txt", "\n\nwidget 3\n", 3, "unknown keyword \"widget\""},
        {"1-1.txt", "field 1 float col=1 row=1\n", 1, "unknown field type \"float\""},
        {"1-1.txt", "field 1 int16 col=1 row=1 offset=0 width=4 sparkle\n", 1, "unknown field option \"sparkle\""},
        {"1-1.txt", "field 1 int16 col=1 row=1 offset=0 width=4 digits\n", 1,
         "\"digits\" does not apply to a int16 field"},
        {"1-1.txt", "field 1 text col=1 row=1 offset=0 width=4\n", 1, "a text field needs size="},
        {"1-1.txt", "field 1 bits col=1 row=1 offset=0 size=4 bit=14 width=2\n", 1,
         "field 1 takes bits beyond its 16-bit word"},
        {"1-1.txt", "field 1 int16 col=1 row=1 width=4\n", 1, "field 1 needs offset="},
        {"1-1.txt", "field 300 int16 col=1 row=1 offset=0 width=4\n", 1, "field number 300 is outside 0 to 255"},
        {"1-1.txt", "text 3 2 \"" + std::string(28, 'a') + "\"\n", 1,
         "a text holds at most 27 characters, this one 28"},
        {"1-1.txt", "text 3 2 \"€\"\n", 1, "a character of the text has no code page 737 byte"},
        {"1-1.txt", "text 70 2 \"" + std::string(12, 'a') + "\"\n", 0, "does not fit the 80x25 screen"},
        {"1-1.txt", ok + "field 2 int16 col=70 row=3 offset=0 width=10\n", 0,
         "field 2 at column 69, row 3, 12 wide, does not fit"},
        {"1-1.txt", ok + "field 2 int16 col=15 row=5 offset=2 width=4\n", 0,
         "field 2 (columns 14 to 19 of row 5) overlaps field 1 (columns 9 to 14)"},
        {"1-1.txt", "text 1 30 \"a\"\n", 0, "does not fit the 80x25 screen"},
        {"1-1.txt", "frame 10 5 1 20\n", 0, "the frame 10 5 1 20 is not a rectangle"},
        {"form1.txt", "", 0, "a form source is named FORM-ITEM.txt"},
    };
    for (const auto& c : cases) {
        const ParsedForm p = ParseFormSource(c.text, std::string("src/") + c.file);
        ASSERT_FALSE(p.errors.empty()) << c.text;
        EXPECT_EQ(p.errors[0].line, c.line) << c.text;
        EXPECT_NE(p.errors[0].message.find(c.message), std::string::npos) << p.errors[0].message;
        // A search backwards from position 0 can only match at the start, so this checks that the
        // message begins with the path.
        EXPECT_EQ(p.errors[0].Text().rfind("src/" + std::string(c.file) + ":", 0), 0u) << p.errors[0].Text();
    }
    // Fields side by side without brackets do not overlap.
    EXPECT_TRUE(ParseFormSource("field 1 int16 col=10 row=5 offset=0 width=4 no-brackets\n"
                                "field 2 int16 col=14 row=5 offset=2 width=4 no-brackets\n",
                                "1-1.txt")
                    .errors.empty());
    // Every fault of a source is reported, and nothing is compiled.
    const CompiledForms c =
        CompileFormSources({{"1-1.txt", "colour x\nwidget\n"}, {"1-2.txt", "text 1 1 \"a\"\n"}, {"1-2.txt", ""}});
    // Two faults are in the lines of 1-1.txt and one is the repeated name, so the compiler goes on
    // after a fault and after a faulty source.
    ASSERT_EQ(c.errors.size(), 3u);
    EXPECT_EQ(c.errors[1].Text(),
              "1-1.txt:2: unknown keyword \"widget\" (colour, help, frame, window, text, label, field)");
    EXPECT_NE(c.errors[2].message.find("also given by 1-2.txt"), std::string::npos);
    EXPECT_TRUE(c.bytes.empty());
}

TEST(FormSource, TextsKeepEveryByteThroughEscapes) {
    const ParsedForm p = ParseFormSource("text 1 1 \"a\\\"b\\\\c\\x00\\x7F►┐\"\n", "1-1.txt");
    ASSERT_TRUE(p.errors.empty()) << p.errors[0].Text();
    // The length 9 is given because the text contains a zero byte, which would otherwise end the
    // literal early. The arrow and the corner are the code page 737 bytes 10 and BF.
    EXPECT_EQ(p.def.texts[0].text.view(), std::string_view("a\"b\\c\0\x7F\x10\xBF", 9));
    // Writing the definition out as a source must escape the quote, the backslash and the control
    // bytes again, or this second parse would differ.
    const ParsedForm back = ParseFormSource(FormSource(p.def), "1-1.txt");
    ASSERT_TRUE(back.errors.empty());
    EXPECT_EQ(back.def.texts[0].text.view(), p.def.texts[0].text.view());
}

TEST(FormSource, DamagedFilesAreReportedNotRead) {
    const CompiledForms c = CompileFormsDirectory(kTestForms);
    ASSERT_TRUE(c.errors.empty());
    // Each change is made to a fresh copy of the sound file, so the faults do not add up.
    auto damaged = [&](auto change) {
        std::vector<std::uint8_t> b = c.bytes;
        change(b);
        return ReadFormsFile(b).error;
    };
    // The directory takes the first 512 bytes, so 300 cut it off.
    EXPECT_NE(damaged([](auto& b) { b.resize(300); }).find("directory is short"), std::string::npos);
    // 85 entries fill the directory exactly, 2 + 85 * 6 = 512, so 86 is the first count that
    // cannot be true.
    EXPECT_NE(damaged([](auto& b) { PutI16(b.data(), 0, 86); }).find("counts 86 forms"), std::string::npos);
    EXPECT_NE(damaged([](auto& b) { PutI16(b.data(), 0, -1); }).find("counts -1 forms"), std::string::npos);
    // In units of 16 bytes this position is 1048560, far behind the end of the file.
    EXPECT_NE(damaged([](auto& b) { PutU16(b.data(), 6, 0xFFFF); }).find("beyond the file"), std::string::npos);
    // The first form starts at 512; a count in its header now claims more records than the file
    // has bytes for.
    EXPECT_NE(damaged([](auto& b) { PutI16(b.data(), 512 + 2, 2000); }).find("do not fit"), std::string::npos);
    EXPECT_NE(damaged([](auto& b) { PutI16(b.data(), 512 + 0, -3); }).find("do not fit"), std::string::npos);
    // The directory is untouched, but the records of the last form now run past the end.
    EXPECT_NE(damaged([](auto& b) { b.resize(b.size() - 40); }).find("do not fit"), std::string::npos);
    // The type byte of the first field (after the header, one label and twelve texts).
    EXPECT_NE(damaged([](auto& b) { b[512 + 40 + 54 + 12 * 34 + 9] = 12; }).find("unknown type 12"), std::string::npos);
    // Too many forms to write.
    std::vector<FormDefinition> many(86);
    // The writer keeps the same limit of 85 forms as the reader.
    EXPECT_FALSE(WriteFormsFile(many).error.empty());
}

TEST(FormSource, RandomDamageIsFoundOrReadWithinTheBytes) {
    const CompiledForms c = CompileFormsDirectory(kTestForms);
    ASSERT_TRUE(c.errors.empty());
    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    int damaged = 0;
    for (int i = 0; i < 3000; ++i) {
        std::vector<std::uint8_t> b = c.bytes;
        for (int k = 0; k < 4; ++k) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
        // About one copy in four is also cut short, possibly down to no bytes at all.
        if (rng() % 4 == 0) b.resize(rng() % b.size());
        const FrmContents r = ReadFormsFile(b);
        if (!r.error.empty()) {
            ++damaged;
            continue;
        }
        // What reads as sound decompiles without faults.
        EXPECT_TRUE(DecompileFormsFile(b).error.empty());
    }
    // Without this a reader that reported no damage at all could pass.
    EXPECT_GT(damaged, 0);
}

}  // namespace
}  // namespace vc::dialogs
