// The text form of screen forms: one form per source file, named
// FORM-ITEM.txt, in a directory per forms file (forms/FL00/9901-4.txt). The
// compiler turns a directory into the bytes of its .FRM file, the
// decompiler turns the forms of a .FRM back into sources; compiling a
// decompiled form gives the same bytes. forms/README.md describes the
// format.
#pragma once

#include "dialogs/frm_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vc::dialogs {

struct SourceError {
    std::string file;
    int line = 0;  // 0: the file as a whole
    std::string message;
    std::string Text() const;  // "file:line: message"
};

// Form and item of a source file name FORM-ITEM.txt (directories ignored).
std::optional<std::pair<std::int16_t, std::int16_t>> FormNameOfFile(std::string_view fileName);

struct ParsedForm {
    FormDefinition def;
    std::vector<SourceError> errors;
};
// One source text (UTF-8). fileName names the form and appears in errors.
ParsedForm ParseFormSource(std::string_view text, std::string_view fileName);
// What does not fit: texts, labels and fields beyond 80x25, fields that
// overlap, frame or window outside the screen.
std::vector<std::string> CheckFormLayout(const FormDefinition& def);

// The source text of one form.
std::string FormSource(const FormDefinition& def);
// The source file name of a form: "9901-4.txt".
std::string FormFileName(const FormDefinition& def);

struct CompiledForms {
    std::vector<std::uint8_t> bytes;
    std::vector<SourceError> errors;
};
// Every FORM-ITEM.txt of the directory, in the order of form and item.
CompiledForms CompileFormsDirectory(const std::string& dir);
// The same from texts already read (file name, text).
CompiledForms CompileFormSources(const std::vector<std::pair<std::string, std::string>>& sources);

// Every form of a .FRM as sources (file name, text), or the error found in
// the bytes.
struct DecompiledForms {
    std::vector<std::pair<std::string, std::string>> sources;
    std::string error;
};
DecompiledForms DecompileFormsFile(std::span<const std::uint8_t> bytes);
// The dump of a .FRM for reading: each source after a line "=== FILE".
std::string DumpFormsFile(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace vc::dialogs
