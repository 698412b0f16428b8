#include "platform/host_locale.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace vc::platform {

namespace {

// The first of the settings that is set and not empty.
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
    return l.size() >= 2 && l.compare(0, 2, "el") == 0 && (l.size() == 2 || l[2] == '_' || l[2] == '.' || l[2] == '@');
}

std::string Words(std::string_view greek, std::string_view english) {
    return std::string(MessagesInGreek() ? greek : english);
}

std::string LocaleCodeset() {
    // A locale object of its own, so that the program's locale (and with it
    // the formatting of numbers) stays "C".
    if (locale_t l = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        std::string codeset = nl_langinfo_l(CODESET, l);
        freelocale(l);
        return codeset;
    }
    const std::string name = Setting({"LC_ALL", "LC_CTYPE", "LANG"});
    const auto dot = name.find('.');
    if (dot == std::string::npos) return {};
    return name.substr(dot + 1, name.find('@', dot) == std::string::npos ? std::string::npos : name.find('@', dot) - dot - 1);
}

}  // namespace vc::platform
