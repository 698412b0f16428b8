// CSV as RFC 4180 has it: fields separated by commas, a field in double
// quotes may hold commas, line breaks and doubled quotes; records end with
// CRLF or LF. Text comes in and goes out as UTF-8; the program's texts are
// code page 737.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vc::admin {

struct CsvRecord {
    std::size_t line = 0;               // line of the file on which the record starts (1-based)
    std::vector<std::string> fields;    // UTF-8, quotes removed
    std::vector<std::size_t> columns;   // column (1-based, in characters) where each field starts
};

struct CsvError {
    std::size_t line = 0;
    std::size_t column = 0;
    std::string what;                   // UTF-8 text for the operator
};

// Splits the whole text into records. Blank lines are skipped. Gives false
// with the first syntax error (an unclosed quote, a quote inside an unquoted
// field, text after a closing quote) in *error.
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
