#include "shell/service_keys.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/cp737.h"
#include "shell/operators.h"
#include "shell/scramble.h"
#include "shell/shell_state.h"

namespace vc::shell {

namespace {
std::string TrimBlanks(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

std::string ReadSettingText() {
    const char* v = std::getenv("VATCONV_SERVICE_KEYS");
    if (v == nullptr) return {};
    std::string text(v);
    if (text.empty() || (text[0] != '/' && text[0] != '.')) return text;
    std::ifstream in(text, std::ios::binary);
    if (!in) return {};
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}
}  // namespace

ServiceKeySets ParseServiceKeys(std::string_view text) {
    ServiceKeySets sets;
    std::size_t set = 0, key = 0;
    std::string piece;
    auto take = [&] {
        const std::string k = TrimBlanks(piece);
        piece.clear();
        if (set < 2 && key < 3 && !k.empty()) {
            if (auto cp = Utf8ToCp737(k)) sets[set][key] = ScrambleText(UpperCaseKey(*cp));
        }
        ++key;
    };
    for (char c : text) {
        if (c == ',') {
            take();
        } else if (c == ';' || c == '\n') {
            take();
            ++set;
            key = 0;
        } else {
            piece += c;
        }
    }
    take();
    return sets;
}

const ServiceKeySets& ServiceKeys() {
    auto& s = Shell();
    if (!s.serviceKeysRead) {
        s.serviceKeys = ParseServiceKeys(ReadSettingText());
        s.serviceKeysRead = true;
    }
    return s.serviceKeys;
}

}  // namespace vc::shell
