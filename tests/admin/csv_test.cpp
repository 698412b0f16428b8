#include "admin/csv.h"

#include <gtest/gtest.h>

namespace vc::admin {
namespace {

TEST(Csv, ParsesQuotingAsRfc4180) {
    std::vector<CsvRecord> recs;
    CsvError err;
    ASSERT_TRUE(ParseCsv("a,b\r\n\"x,y\",\"say \"\"hi\"\"\"\n\n\"two\nlines\",\n", recs, &err)) << err.what;
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].fields, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(recs[1].fields, (std::vector<std::string>{"x,y", "say \"hi\""}));
    EXPECT_EQ(recs[1].line, 2u);
    EXPECT_EQ(recs[2].fields, (std::vector<std::string>{"two\nlines", ""}));
    EXPECT_EQ(recs[2].line, 4u);
}

TEST(Csv, SyntaxErrorsNameLineAndColumn) {
    struct Case {
        const char* text;
        std::size_t line, column;
    } cases[] = {
        {"a,b\nc,\"open\n", 2, 3},
        {"a,b\"c\n", 1, 4},
        {"\"a\"b,c\n", 1, 4},
    };
    for (const auto& c : cases) {
        std::vector<CsvRecord> recs;
        CsvError err;
        EXPECT_FALSE(ParseCsv(c.text, recs, &err)) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_EQ(err.column, c.column) << c.text;
    }
}

TEST(Csv, WritingAndReadingGiveTheSameFields) {
    std::vector<std::string> fields{"plain", "with,comma", "with \"quote\"", "line\nbreak", " padded ", "Ελληνικά"};
    std::vector<CsvRecord> recs;
    ASSERT_TRUE(ParseCsv(CsvLine(fields), recs, nullptr));
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].fields, fields);
}

TEST(Csv, CharacterOutsideCodePage737IsAnErrorWithItsColumn) {
    std::vector<CsvRecord> recs;
    ASSERT_TRUE(ParseCsv("code,Τιμή €5\n", recs, nullptr));
    std::string out;
    CsvError err;
    EXPECT_TRUE(CsvFieldToCp737(recs[0], 0, out, &err));
    EXPECT_FALSE(CsvFieldToCp737(recs[0], 1, out, &err));
    EXPECT_EQ(err.line, 1u);
    EXPECT_EQ(err.column, 11u);
}

}  // namespace
}  // namespace vc::admin
