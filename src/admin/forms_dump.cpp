#include "admin/forms_dump.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "admin/session.h"
#include "dialogs/form_source.h"

namespace vc::admin {

int DumpForms(const std::string& file, const std::string& dir) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AdminError("δεν ανοίγει το αρχείο " + file);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (dir.empty()) {
        std::string error;
        const std::string text = dialogs::DumpFormsFile(bytes, error);
        if (!error.empty()) throw AdminError(file + ": " + error);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    const dialogs::DecompiledForms forms = dialogs::DecompileFormsFile(bytes);
    if (!forms.error.empty()) throw AdminError(file + ": " + forms.error);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const auto& [name, source] : forms.sources) {
        std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary);
        out << source;
        if (!out) throw AdminError("δεν γράφεται το " + (std::filesystem::path(dir) / name).string());
    }
    std::printf("%zu φόρμες στον κατάλογο %s\n", forms.sources.size(), dir.c_str());
    return 0;
}

}  // namespace vc::admin
