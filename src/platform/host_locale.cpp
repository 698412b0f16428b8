/*
 * Turns what the environment says about language and encoding into text for the user. The language
 * side reads the message settings anew on each call and picks the Greek or the English wording.
 * The encoding side asks the C library for the locale's encoding and runs text through iconv only
 * when that is neither UTF-8 nor ASCII. The two sides are not joined here: wording from Words or
 * ErrnoWords is converted for the terminal only when the caller passes it to LocaleText.
 */
#include "platform/host_locale.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>

namespace vc::platform {

namespace {

// The first of the settings that is set and not empty.
// The locale's encoding when it is one to convert to and from (not UTF-8,
// not the "C" locale's ASCII), else empty.
std::string OtherCodeset() {
    const std::string codeset = LocaleCodeset();
    std::string name;
    // Compares a simplified spelling: "utf-8" and "UTF8" both become "UTF8", and "ANSI_X3.4-1968"
    // becomes "ANSIX3.41968". The caller gets the original spelling, which is the one handed to
    // iconv.
    for (char c : codeset)
        if (c != '-' && c != '_') name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (name.empty() || name == "UTF8" || name == "ANSIX3.41968" || name == "ASCII") return {};
    return codeset;
}

std::string Convert(std::string_view text, const std::string& to, const std::string& from) {
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string in(text), out;
    char* ip = in.data();
    std::size_t il = in.size();
    char buf[256];
    while (il > 0) {
        char* op = buf;
        std::size_t ol = sizeof buf;
        // iconv moves ip and op and lowers il and ol. A full buffer (E2BIG) is no error: its
        // content is stored and the loop goes on. On another error one input byte is dropped, so
        // il keeps falling and the loop ends even when the text stops in the middle of a
        // character.
        const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
        out.append(buf, static_cast<std::size_t>(op - buf));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += '?';  // a byte that cannot be read or written: skipped
            ++ip;
            --il;
        }
    }
    // A call without input writes the bytes that bring a stateful encoding back to its initial
    // state; without it the text could end in a shifted state.
    char* op = buf;
    std::size_t ol = sizeof buf;
    iconv(cd, nullptr, nullptr, &op, &ol);
    out.append(buf, static_cast<std::size_t>(op - buf));
    iconv_close(cd);
    return out;
}

// A variable set to an empty string counts as unset, so an empty LC_ALL lets the later names
// decide.
std::string Setting(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v != nullptr && *v != '\0') return v;
    }
    return {};
}

}  // namespace

bool MessagesInGreek() {
    const std::string l = Setting({"LC_ALL", "LC_MESSAGES", "LANG"});
    // The character after "el" must end the language part, so a longer code such as "ell" is not
    // taken for Greek. l[2] is read only when there is a third character.
    return l.size() >= 2 && l.compare(0, 2, "el") == 0 && (l.size() == 2 || l[2] == '_' || l[2] == '.' || l[2] == '@');
}

std::string Words(std::string_view greek, std::string_view english) {
    return std::string(MessagesInGreek() ? greek : english);
}

std::string ErrnoWords(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Words("ο δίσκος γέμισε", "the disk is full");
        case ENOENT:
            return Words("δεν υπάρχει", "it does not exist");
        case ENOTDIR:
            return Words("ένα μέρος της διαδρομής δεν είναι κατάλογος", "a part of the path is not a directory");
        case EACCES:
        case EPERM:
            return Words("δεν επιτρέπεται η πρόσβαση", "access is not allowed");
        case EROFS:
            return Words("ο δίσκος δέχεται μόνο ανάγνωση", "the disk is read-only");
        case EEXIST:
            return Words("υπάρχει ήδη", "it exists already");
        case ENAMETOOLONG:
            return Words("η διαδρομή είναι πολύ μεγάλη", "the path is too long");
        case ELOOP:
            return Words("είναι σύνδεσμος (symbolic link), που δεν ακολουθείται",
                         "it is a symbolic link, which is not followed");
        case EMFILE:
        case ENFILE:
            return Words("πάρα πολλά ανοικτά αρχεία", "too many open files");
        case EISDIR:
            return Words("είναι κατάλογος", "it is a directory");
        case ENOTEMPTY:
            return Words("ο κατάλογος δεν είναι άδειος", "the directory is not empty");
        case EXDEV:
            return Words("είναι σε άλλο δίσκο", "it is on another disk");
        case EBUSY:
            return Words("το χρησιμοποιεί άλλο πρόγραμμα", "another program uses it");
        case EIO:
            return Words("σφάλμα ανάγνωσης ή εγγραφής του δίσκου", "a read or write error of the disk");
        default:
            return Words("σφάλμα συστήματος ", "system error ") + std::to_string(err);
    }
}

std::string LocaleText(std::string_view utf8) {
    const std::string codeset = OtherCodeset();
    return codeset.empty() ? std::string(utf8) : Convert(utf8, codeset + "//TRANSLIT", "UTF-8");
}

std::string Utf8FromLocale(std::string_view text) {
    const std::string codeset = OtherCodeset();
    return codeset.empty() ? std::string(text) : Convert(text, "UTF-8", codeset);
}

std::string LocaleCodeset() {
    // A locale object of its own, so that the program's locale (and with it
    // the formatting of numbers) stays "C".
    if (locale_t l = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        // Copied before freelocale, since the library's string may not outlive the locale object.
        std::string codeset = nl_langinfo_l(CODESET, l);
        freelocale(l);
        return codeset;
    }
    const std::string name = Setting({"LC_ALL", "LC_CTYPE", "LANG"});
    const auto dot = name.find('.');
    if (dot == std::string::npos) return {};
    // For "el_GR.ISO-8859-7@euro" the dot is at 5 and the "@" at 16, so 10 characters are kept:
    // "ISO-8859-7".
    return name.substr(dot + 1,
                       name.find('@', dot) == std::string::npos ? std::string::npos : name.find('@', dot) - dot - 1);
}

}  // namespace vc::platform
