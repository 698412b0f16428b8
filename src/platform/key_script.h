// Key scripts: UTF-8 text in which every character types itself, line
// breaks are ignored, {Name} names a key (with S-, C-, A- for Shift, Ctrl
// and Alt), {{ types a brace, {Dump} asks for a screen dump and {Pause N}
// makes the next key come N ms after the previous one was read. The player
// hands the keys out in the order and at the times the script says.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_device.h"

namespace vc::platform {

struct ScriptItem {
    enum class Kind { Key, Dump, Pause } kind = Kind::Key;
    KeyEvent key;
    int pauseMs = 0;
};

// A script that can't be read; what() holds the line and column (from 1).
class KeyScriptError : public std::runtime_error {
public:
    KeyScriptError(const std::string& what, int line, int column)
        : std::runtime_error(what), line_(line), column_(column) {}
    int line() const { return line_; }
    int column() const { return column_; }

private:
    int line_, column_;
};

std::vector<ScriptItem> ParseKeyScript(std::string_view utf8);
// Reads and parses the file; a file that can't be read is a KeyScriptError
// at line 0.
std::vector<ScriptItem> LoadKeyScript(const std::string& path);

// Gives out the keys of a script. A key is given only when the program
// waits for one, except a key after a pause: it comes as type-ahead once its
// time (the pause after the reading of the previous key) has come.
class KeyScriptPlayer {
public:
    KeyScriptPlayer(std::vector<ScriptItem> items, std::int64_t startMs);

    // No key is left.
    bool Exhausted() const { return next_ >= items_.size(); }
    // The dumps asked for before the next key; they are due when the
    // program next waits for a key, and are counted once.
    int TakeDumpsDue();
    // When the next key comes as type-ahead; -1 when it waits for the
    // program to wait for it.
    std::int64_t DueMs() const { return dueMs_; }
    // The next key is there as type-ahead at nowMs.
    bool TypedAhead(std::int64_t nowMs) const { return !Exhausted() && dueMs_ >= 0 && nowMs >= dueMs_; }
    // Takes the next key, read by the program at nowMs.
    KeyEvent Take(std::int64_t nowMs);

private:
    void SkipToKey(std::int64_t fromMs);

    std::vector<ScriptItem> items_;
    std::size_t next_ = 0;
    std::int64_t dueMs_ = -1;
    int dumpsDue_ = 0;
};

}  // namespace vc::platform
