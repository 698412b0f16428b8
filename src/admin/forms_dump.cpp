#include "admin/forms_dump.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "admin/session.h"
#include "dialogs/form_source.h"
#include "platform/host_locale.h"

namespace vc::admin {

using platform::Words;

int DumpForms(const std::string& file, const std::string& dir) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw AdminError(Words("δεν ανοίγει το αρχείο ", "cannot open the file ") + file + ": " + ErrnoCause(errno));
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
    // Whole or nothing: a failure takes back what this run made, the
    // directory too when it made it.
    namespace fs = std::filesystem;
    std::error_code ec;
    // Asked before create_directories, since afterwards the directory exists either way and a
    // failure could not tell whose it was.
    const bool existed = fs::exists(dir, ec);
    fs::create_directories(dir, ec);
    if (ec)
        throw AdminError(Words("δεν φτιάχνεται ο κατάλογος ", "cannot make the directory ") + dir + ": " +
                         ErrnoCause(ec.value()));
    std::vector<fs::path> made;
    for (const auto& [name, source] : forms.sources) {
        const fs::path path = fs::path(dir) / name;
        const bool there = fs::exists(path, ec);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        int err = out == nullptr ? errno : 0;
        if (out != nullptr) {
            // A file that was there before is overwritten but not listed, so a failure never
            // deletes it.
            if (!there) made.push_back(path);
            errno = 0;
            // Small sources sit in the stream's buffer, and a full disk may show only at the
            // flush. errno was cleared first, so a stale value is not reported; EIO stands in when
            // none is set.
            if (std::fwrite(source.data(), 1, source.size(), out) != source.size() || std::fflush(out) != 0)
                err = errno != 0 ? errno : EIO;
            if (std::fclose(out) != 0 && err == 0) err = errno != 0 ? errno : EIO;
        }
        if (err != 0) {
            for (const fs::path& p : made) fs::remove(p, ec);
            // Removes the directory only if it is empty by now; an error here is passed over in
            // favour of the one that stopped the run.
            if (!existed) fs::remove(dir, ec);
            throw AdminError(Words("δεν γράφεται το ", "cannot write ") + path.string() + ": " + ErrnoCause(err) +
                             Words("· ό,τι έφτιαξε σβήστηκε", "; what it made was removed"));
        }
    }
    std::printf("%zu %s %s\n", forms.sources.size(), Words("φόρμες στον κατάλογο", "forms in the directory").c_str(),
                dir.c_str());
    return 0;
}

}  // namespace vc::admin
