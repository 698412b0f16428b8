// The forms compiler of the build:
//   vc_formc compile DIR OUT.FRM   every FORM-ITEM.txt of DIR into OUT.FRM
//   vc_formc dump FILE.FRM [DIR]   the forms of FILE.FRM as sources, on
//                                  standard output or as files in DIR
#include "dialogs/form_source.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Status 2 marks a wrong command line, apart from the 1 that a failed compile or dump returns.
int Usage() {
    std::cerr << "usage: vc_formc compile DIR OUT.FRM | vc_formc dump FILE.FRM [DIR]\n";
    return 2;
}

// Source errors are all printed and end the run before any file is opened for writing, so an
// earlier output stays as it was.
int Compile(const std::string& dir, const std::string& out) {
    const vc::dialogs::CompiledForms c = vc::dialogs::CompileFormsDirectory(dir);
    if (!c.errors.empty()) {
        for (const auto& e : c.errors) std::cerr << e.Text() << "\n";
        return 1;
    }
    // The temporary name lies in the same directory as the output, so the rename stays within one
    // file system and readers never meet a half-written file.
    const std::string tmp = out + ".tmp";
    {
        // The inner block destroys the stream before the rename, which flushes what is still
        // buffered and closes the file.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        if (!f) {
            std::cerr << out << ": cannot be written\n";
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    if (ec) {
        std::cerr << out << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}

// A null dir sends the sources to standard output. A failure stops at that form, and files already
// written stay.
int Dump(const std::string& file, const std::string* dir) {
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        std::cerr << file << ": cannot be read\n";
        return 1;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const vc::dialogs::DecompiledForms d = vc::dialogs::DecompileFormsFile(bytes);
    if (!d.error.empty()) {
        std::cerr << file << ": " << d.error << "\n";
        return 1;
    }
    for (const auto& [name, text] : d.sources) {
        if (!dir) {
            std::cout << "=== " << name << "\n" << text << "\n";
            continue;
        }
        // The directory must already exist, as the stream does not create it; a file of the same
        // name is overwritten.
        std::ofstream o(std::filesystem::path(*dir) / name, std::ios::binary | std::ios::trunc);
        o << text;
        if (!o) {
            std::cerr << *dir << "/" << name << ": cannot be written\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "compile") return Compile(a[1], a[2]);
    // "dump X.FRM" gives two arguments and a null directory; with a third, the pointer stays valid
    // because the vector outlives the call.
    if ((a.size() == 2 || a.size() == 3) && a[0] == "dump") return Dump(a[1], a.size() == 3 ? &a[2] : nullptr);
    return Usage();
}
