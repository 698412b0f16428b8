/*
 * Checks the CSV reader and writer: quoting, the line and column given with an error, and a round
 * trip through CsvLine and ParseCsv. The longest test feeds the same text once from memory and
 * once from a file through CsvReader, and expects equal records, byte counts and check values. The
 * last one converts parsed fields to code page 737, a separate step that can fail after parsing
 * has succeeded.
 */
#include "admin/csv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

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
    // The comma before the line end opens one more field, which is empty.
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

// Read from a file in blocks, the records are those of the whole text:
// a field longer than a block, a line end and a quote doubled across the
// edge of a block, a byte order mark; the check value is of the bytes.
TEST(Csv, AFileReadInBlocksGivesTheRecordsOfTheWholeText) {
    const std::string head =
        "\xEF\xBB\xBF"
        "code,description\r\n"
        "A1,\"" +
        std::string(70000, 'x') + "\nsecond line\"\r\n";
    const std::string quoted = "C,\"say \"\"hi\"\"\"\r\n";  // the first doubled quote 7 bytes in
    std::string tail;
    // More than 80000 bytes, so the reader has to cross a further edge, here amid two-byte Greek
    // letters.
    for (int i = 0; tail.size() < 80000; ++i) {
        tail += 'D';
        tail += std::to_string(i);
        tail += ",Ελληνικά ";
        tail += std::to_string(i);
        tail += "\r\n";
    }
    // No line end follows: the last record must come out all the same.
    tail += "E,last";
    for (int edge = -2; edge <= 2; ++edge) {
        SCOPED_TRACE("the block edge " + std::to_string(edge) + " from the doubled quote");
        std::string t = head;
        // The quoted record starts 7 bytes before 2 * 65536 + edge, which puts its first doubled
        // quote right there. With edge -1 the two quotes are the bytes 131071 and 131072, one on
        // each side.
        const std::size_t at = 2 * 65536 + static_cast<std::size_t>(edge + 2) - 2 - 7;
        while (t.size() + 4 <= at) t += "B,b\n";
        // The up to 3 bytes still lacking are filled with empty lines, which give no record.
        t += std::string(at - t.size(), '\n');
        t += quoted + tail;
        std::vector<CsvRecord> expect;
        CsvError err;
        ASSERT_TRUE(ParseCsv(t, expect, &err)) << err.what;
        ASSERT_EQ(expect.front().fields.front(), "code") << "the byte order mark is passed over";
        char name[] = "/tmp/vc_csv_XXXXXX";
        const int fd = ::mkstemp(name);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, t.data(), t.size()), static_cast<ssize_t>(t.size()));
        CsvReader reader(fd);
        CsvRecord rec;
        std::size_t n = 0;
        for (; reader.Next(rec, &err); ++n) {
            ASSERT_LT(n, expect.size());
            EXPECT_EQ(rec.line, expect[n].line);
            EXPECT_EQ(rec.fields, expect[n].fields) << "record " << n;
            EXPECT_EQ(rec.columns, expect[n].columns);
        }
        EXPECT_FALSE(reader.Failed()) << err.what;
        EXPECT_EQ(n, expect.size());
        // The byte order mark is counted, though it is in no field.
        EXPECT_EQ(reader.BytesRead(), t.size());
        EXPECT_EQ(reader.Fingerprint(), CsvReader(t).Fingerprint());
        std::string other = t;
        // One bit changed in the middle of the text must be enough to change the check value.
        other[other.size() / 2] ^= 1;
        EXPECT_NE(CsvReader(other).Fingerprint(), reader.Fingerprint());
        ::close(fd);
        ::unlink(name);
    }
}

TEST(Csv, CharacterOutsideCodePage737IsAnErrorWithItsColumn) {
    std::vector<CsvRecord> recs;
    // Parsing accepts the euro sign; it is the conversion of field 1 that fails.
    ASSERT_TRUE(ParseCsv("code,Τιμή €5\n", recs, nullptr));
    std::string out;
    CsvError err;
    EXPECT_TRUE(CsvFieldToCp737(recs[0], 0, out, &err));
    EXPECT_FALSE(CsvFieldToCp737(recs[0], 1, out, &err));
    EXPECT_EQ(err.line, 1u);
    // Columns count characters, not bytes: 5 for "code,", 4 for the Greek word and 1 for the blank
    // put the sign at 11.
    EXPECT_EQ(err.column, 11u);
}

}  // namespace
}  // namespace vc::admin
