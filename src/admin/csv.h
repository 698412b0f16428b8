// CSV as RFC 4180 has it: fields separated by commas, a field in double
// quotes may hold commas, line breaks and doubled quotes; records end with
// CRLF or LF. Text comes in and goes out as UTF-8; the program's texts are
// code page 737.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vc::admin {

struct CsvRecord {
    std::size_t line = 0;              // line of the file on which the record starts (1-based)
    std::vector<std::string> fields;   // UTF-8, quotes removed
    std::vector<std::size_t> columns;  // column (1-based, in characters) where each field starts
};

struct CsvError {
    std::size_t line = 0;
    std::size_t column = 0;
    std::string what;  // UTF-8 text for the operator
};

// Records one at a time, from a text in memory or from a file read in
// blocks (never held whole). Blank lines are skipped; a byte order mark at
// the start is passed over. A syntax error (an unclosed quote, a quote
// inside an unquoted field, text after a closing quote) ends the reading.
class CsvReader {
public:
    explicit CsvReader(std::string_view text);
    // The file open as fd, read from its start with pread (its offset is
    // neither used nor moved); the descriptor stays the caller's.
    explicit CsvReader(int fd);

    // The next record; false at the end, and at the first syntax error
    // (Failed(), with *error) or a read error (ReadError()).
    bool Next(CsvRecord& rec, CsvError* error);
    bool Failed() const { return failed_; }
    int ReadError() const { return readError_; }
    // A check value of the bytes read so far and their number: of the
    // whole file once Next has given false without a failure.
    std::uint64_t Fingerprint() const;
    std::uint64_t BytesRead() const { return total_; }

private:
    struct NeedMore {};
    int At(std::size_t i) const;
    bool AtLineEnd() const;
    void SkipLineEnd();
    bool Fail(CsvError* error, std::string what) const;
    bool Record(CsvRecord& rec, CsvError* error);
    bool Quoted(std::string& field, CsvError* error);
    bool Fill();
    void Feed(const std::uint8_t* p, std::size_t n);

    std::string own_;
    std::string_view text_;
    int fd_ = -1;
    bool eof_ = true;
    bool failed_ = false;
    bool started_ = false;
    int readError_ = 0;
    std::size_t pos_ = 0, line_ = 1, lineStart_ = 0;
    std::uint64_t total_ = 0, hash_ = 0, stage_ = 0;
    unsigned staged_ = 0;
};

// Splits the whole text into records (CsvReader). Gives false with the
// first syntax error in *error.
bool ParseCsv(std::string_view text, std::vector<CsvRecord>& out, CsvError* error);

// One field for writing: quoted when it holds a comma, a quote, a line break
// or leading or trailing blanks.
std::string CsvField(std::string_view utf8);
// One record for writing, ended with LF.
std::string CsvLine(const std::vector<std::string>& utf8Fields);

// A field converted to code page 737. A character that code page 737 has no
// byte for is an error naming its line and column.
bool CsvFieldToCp737(const CsvRecord& rec, std::size_t index, std::string& out, CsvError* error);

}  // namespace vc::admin
