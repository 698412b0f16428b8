/*
 * Checks the text side of application definitions: numbers pulled off a line one by one, a
 * parameter split at its comma, and a list of lines turned into an AppDefinition. The last test
 * closes the circle: it formats a definition, cuts the text at its line ends and parses the pieces
 * again.
 */
#include <gtest/gtest.h>

#include "shell/app_definition.h"

namespace vc::shell {
namespace {

TEST(ReadNumber, TakesEachRunOfNumberCharactersInTurn) {
    // Each call cuts what it read off the front of line, so the five calls depend on their order.
    // Letters in front of a number are passed over, as in x1.
    std::string line = "  x1 12 abc-3,5 .";
    EXPECT_EQ(ReadNumber(line), 1);
    EXPECT_EQ(ReadNumber(line), 12);
    EXPECT_EQ(ReadNumber(line), -3);  // "-3,5" is -3.5
    EXPECT_EQ(ReadNumber(line), 0);   // "." alone is no number
    EXPECT_EQ(ReadNumber(line), 0);   // nothing left
    EXPECT_TRUE(line.empty());
}

TEST(SplitAppParameter, CodeAndInstallationName) {
    // Without a comma the installation name repeats the code, already cut to eight characters. A
    // comma with nothing after it gives an empty name instead.
    struct Case {
        const char* in;
        const char* code;
        const char* inst;
    } cases[] = {
        {"KVT", "KVT", "KVT"},
        {"KVT,VORN", "KVT", "VORN"},
        {"ABCDEFGHIJ", "ABCDEFGH", "ABCDEFGH"},
        {"KVT,", "KVT", ""},
    };
    for (const auto& c : cases) {
        const AppParameter p = SplitAppParameter(c.in);
        EXPECT_EQ(p.code, c.code) << c.in;
        EXPECT_EQ(p.installationName, c.inst) << c.in;
    }
}

TEST(ParseAppDefinition, FourLinesAtLeastAndTheCompanySwitch) {
    EXPECT_FALSE(ParseAppDefinition({"a", "b", "c"}).has_value());

    auto single = ParseAppDefinition({"  Αποθήκη  ", "", "KVT000", "0 5"});
    ASSERT_TRUE(single);
    EXPECT_EQ(single->title, "Αποθήκη");
    EXPECT_EQ(single->definitionName, "KVT000");
    EXPECT_FALSE(single->multiCompany);

    // The third line is cut to 15 characters. In the fourth, the words are skipped, 1 turns the
    // company switch on and 2 is the number of file list lines.
    auto multi = ParseAppDefinition({"T", "x", "KVT000_AND_A_LONG_NAME", "companies: 1 2", "@FF*.*", "@X*.*"});
    ASSERT_TRUE(multi);
    EXPECT_TRUE(multi->multiCompany);
    EXPECT_EQ(multi->fileListLines, 2);
    EXPECT_EQ(multi->definitionName.size(), 15u);
    EXPECT_EQ(multi->fileList.size(), 2u);
}

TEST(FormatAppDefinition, ReadsBackAsWritten) {
    AppDefinition d;
    d.title = "Αποθήκη";
    d.definitionName = "KVT000";
    d.multiCompany = true;
    d.fileList = {"@FF*.*"};
    const std::string text = FormatAppDefinition(d);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // Counts on CR LF after every line, the last one included.
        const auto e = text.find("\r\n", at);
        lines.push_back(text.substr(at, e - at));
        at = e + 2;
    }
    auto back = ParseAppDefinition(lines);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, d.title);
    EXPECT_EQ(back->definitionName, d.definitionName);
    EXPECT_TRUE(back->multiCompany);
    // d sets only the list itself, yet the count read back has to be 1.
    EXPECT_EQ(back->fileListLines, 1);
}

}  // namespace
}  // namespace vc::shell
