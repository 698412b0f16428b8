/*
 * Turns the text of a key script into a list of key, pause and dump items, and plays that list
 * back one key at a time. LoadKeyScript reads the whole file and hands it to ParseKeyScript, which
 * gives up at the first error with a KeyScriptError. In KeyScriptPlayer, next_ stands on a key or
 * at the end of the list between calls: the constructor and Take both run SkipToKey, which folds
 * the pauses and dumps before the next key into dueMs_ and dumpsDue_.
 */
#include "platform/key_script.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/cp737.h"
#include "platform/host_locale.h"
#include "platform/key_codes.h"

namespace vc::platform {

namespace {

constexpr int kLongestPauseMs = 3'600'000;

// Line and column go into the text and also into the exception as numbers, so that LoadKeyScript
// can put the path in front and pass the position on.
[[noreturn]] void Fail(std::string_view what, int line, int column) {
    std::string text = Words("αρχείο πλήκτρων, γραμμή ", "key script, line ") + std::to_string(line) +
                       Words(", στήλη ", ", column ") + std::to_string(column) + ": ";
    text += what;
    throw KeyScriptError(text, line, column);
}

ScriptItem KeyItem(const KeyEvent& k) {
    ScriptItem it;
    it.kind = ScriptItem::Kind::Key;
    it.key = k;
    return it;
}

bool StartsCaseBlind(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The one code page 737 character that text holds, if it holds exactly one.
std::optional<std::uint8_t> SingleChar(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t i = 0;
    const char32_t u = DecodeUtf8(text, i);
    if (i != text.size() || u == 0xFFFFFFFF) return std::nullopt;
    const int b = UnicodeToCp737(u);
    if (b < 0) return std::nullopt;
    return static_cast<std::uint8_t>(b);
}

// The number after "Pause " in milliseconds; extra spaces before it are allowed, but anything
// other than digits after it is refused.
std::optional<int> PauseLength(std::string_view name) {
    if (!StartsCaseBlind(name, "Pause ")) return std::nullopt;
    std::string_view digits = name.substr(6);
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    // Seven digits reach at most 9999999, so the sum below cannot overflow an int; the real limit
    // is tested after the loop.
    if (digits.empty() || digits.size() > 7) return std::nullopt;
    int ms = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        ms = ms * 10 + (c - '0');
    }
    if (ms > kLongestPauseMs) return std::nullopt;
    return ms;
}

// A key with modifiers: a named key or a single character.
std::optional<KeyEvent> ModifiedKey(std::string_view name) {
    std::uint32_t mods = 0;
    for (;;) {
        // At least one byte must follow the dash, so "C--" is Ctrl with the minus character.
        // Prefixes add up in any order: "S-C-F1" loses "S-", then "C-", and leaves "F1" with both
        // modifiers.
        if (name.size() > 2 && name[1] == '-') {
            const char p = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            const std::uint32_t bit = p == 'S' ? kShiftMods : p == 'C' ? kCtrlMods : p == 'A' ? kAltMods : 0;
            if (bit != 0) {
                mods |= bit;
                name.remove_prefix(2);
                continue;
            }
        }
        break;
    }
    if (auto named = NamedKeyFromName(name)) return NamedKeyEvent(*named, mods);
    const auto ch = SingleChar(name);
    if (!ch) return std::nullopt;
    std::uint8_t c = *ch;
    // Shift picks the capital, as typing would: "S-a" turns 97 into 65, 'A'. Other characters keep
    // their code and only get the Shift state.
    if ((mods & kShiftMods) && c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 32);
    KeyEvent k;
    if (mods & kCtrlMods) {
        auto ctrl = CtrlCharKeyEvent(c);
        if (!ctrl) return std::nullopt;
        k = *ctrl;
    } else {
        k = CharKeyEvent(c);
        // A character whose event carries kVkPacket is accepted plain but not with Shift or Alt.
        if (k.virtualKey == kVkPacket && mods != 0) return std::nullopt;
    }
    k.controlState |= mods;
    return k;
}

std::string_view QuoteName(std::string_view name) { return name.size() > 40 ? name.substr(0, 40) : name; }

}  // namespace

std::vector<ScriptItem> ParseKeyScript(std::string_view s) {
    std::vector<ScriptItem> items;
    int line = 1, column = 1;
    std::size_t i = 0;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // byte order mark
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            column = 1;
            ++i;
            continue;
        }
        if (c == '\r') {
            ++i;
            continue;
        }
        // Must come before the test for a single brace, or "{{" would be read as the start of a
        // key name.
        if (c == '{' && i + 1 < s.size() && s[i + 1] == '{') {
            items.push_back(KeyItem(CharKeyEvent('{')));
            i += 2;
            column += 2;
            continue;
        }
        if (c == '{') {
            // The search also stops at a line end, so a forgotten brace is reported where it opens
            // and does not swallow the following lines.
            const std::size_t close = s.find_first_of("}\n", i + 1);
            if (close == std::string_view::npos || s[close] != '}')
                Fail(Words("άκλειστο άγκιστρο {", "a brace { that does not close"), line, column);
            const std::string_view name = s.substr(i + 1, close - i - 1);
            ScriptItem it;
            if (StartsCaseBlind(name, "Dump") && name.size() == 4) {
                it.kind = ScriptItem::Kind::Dump;
            } else if (StartsCaseBlind(name, "Pause")) {
                const auto ms = PauseLength(name);
                if (!ms)
                    Fail(Words("λάθος διάρκεια στο {", "a wrong length in {") + std::string(QuoteName(name)) + "}",
                         line, column);
                it.kind = ScriptItem::Kind::Pause;
                it.pauseMs = *ms;
            } else {
                const auto key = ModifiedKey(name);
                if (!key)
                    Fail(Words("άγνωστο πλήκτρο {", "an unknown key {") + std::string(QuoteName(name)) + "}", line,
                         column);
                it = KeyItem(*key);
            }
            items.push_back(it);
            // Columns count characters, not bytes, and the closing brace is included: "{F1}" moves
            // the column by 4.
            std::size_t k = i;
            while (k <= close) {
                DecodeUtf8(s, k);
                ++column;
            }
            i = close + 1;
            continue;
        }
        std::size_t k = i;
        const char32_t u = DecodeUtf8(s, k);
        // Malformed UTF-8 and a valid character without a code page 737 code both become -1 and
        // give the same error.
        const int b = u == 0xFFFFFFFF ? -1 : UnicodeToCp737(u);
        if (b < 0)
            Fail(Words("χαρακτήρας που δεν υπάρχει στην κωδικοσελίδα 737", "a character that is not in code page 737"),
                 line, column);
        items.push_back(KeyItem(CharKeyEvent(static_cast<std::uint8_t>(b))));
        i = k;
        ++column;
    }
    return items;
}

std::vector<ScriptItem> LoadKeyScript(const std::string& path) {
    std::error_code ec;
    // Tested first because on Linux a directory can open as a stream and fail only when read. With
    // ec a failed test does not throw, and the open below reports the problem. Position 0, 0 means
    // the error is not at a place in the text.
    if (std::filesystem::is_directory(path, ec))
        throw KeyScriptError(Words("το αρχείο πλήκτρων ", "the key script ") + path +
                                 Words(" είναι κατάλογος, όχι αρχείο", " is a directory, not a file"),
                             0, 0);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw KeyScriptError(
            Words("δεν ανοίγει το αρχείο πλήκτρων ", "cannot open the key script ") + path + ": " + ErrnoWords(errno),
            0, 0);
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        in.setstate(std::ios::badbit);  // the library's own words are not the operator's
    }
    if (in.bad())
        throw KeyScriptError(Words("δεν διαβάζεται το αρχείο πλήκτρων ", "cannot read the key script ") + path, 0, 0);
    try {
        return ParseKeyScript(text);
    } catch (const KeyScriptError& e) {
        throw KeyScriptError(path + ": " + e.what(), e.line(), e.column());
    }
}

KeyScriptPlayer::KeyScriptPlayer(std::vector<ScriptItem> items, std::int64_t startMs) : items_(std::move(items)) {
    SkipToKey(startMs);
}

// Dumps are counted at once, even those behind a pause, while pauses add up. With fromMs 1000,
// "{Pause 100}{Dump}{Pause 200}x" gives one dump due and dueMs_ 1300. Without a pause dueMs_ is
// -1, which differs from "{Pause 0}", where it is fromMs.
void KeyScriptPlayer::SkipToKey(std::int64_t fromMs) {
    bool paused = false;
    std::int64_t wait = 0;
    while (next_ < items_.size() && items_[next_].kind != ScriptItem::Kind::Key) {
        if (items_[next_].kind == ScriptItem::Kind::Dump) ++dumpsDue_;
        if (items_[next_].kind == ScriptItem::Kind::Pause) {
            paused = true;
            wait += items_[next_].pauseMs;
        }
        ++next_;
    }
    dueMs_ = paused ? fromMs + wait : -1;
}

// Hands the count over and clears it, so each dump is reported once.
int KeyScriptPlayer::TakeDumpsDue() {
    const int n = dumpsDue_;
    dumpsDue_ = 0;
    return n;
}

// Needs a key still left, since next_ is not checked here. Pauses after this key run from nowMs,
// the time it is taken, so a late call moves the following keys back too.
KeyEvent KeyScriptPlayer::Take(std::int64_t nowMs) {
    const KeyEvent k = items_[next_].key;
    ++next_;
    SkipToKey(nowMs);
    return k;
}

}  // namespace vc::platform
