// The record browser: a pick list over the keys of a keyed file within a
// key range and a mask, a page of lines made by the caller from each
// record, scrolled up, down and sideways, searched by typing.
//
// dialogs sits below the record files, so the browser walks the index
// through BrowseWalk, which the record-file layer (or any caller) fills in
// with its find/next/previous/read operations.
#pragma once

#include "dialogs/char_sets.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vc::dialogs {

struct BrowseWalk {
    // The first entry whose key is not below key (key and rec receive it);
    // false when there is none. The walk's cursor is then at that entry.
    std::function<bool(std::string& key, std::int32_t& rec)> seek;
    // The entry after (before) the cursor; false at the end of the index.
    std::function<bool(std::string& key, std::int32_t& rec)> next;
    std::function<bool(std::string& key, std::int32_t& rec)> prev;
    // Reads the record into the caller's record area.
    std::function<bool(std::int32_t rec)> read;
};

struct BrowseOptions {
    std::string keyFrom, keyTo;  // the range, compared as bytes
    std::string keyMask;         // "*" matches any character; other positions must agree
    // The line of the record just read, and whether it is shown.
    std::function<bool(std::string& line)> lineOf;
    CharSet exitKeys;  // key codes that choose the line and end with their code
    int left = 2, right = 77, top = 3, bottom = 21;
    std::string title;
    int lineWidth = 0;  // for scrolling sideways; 0: the box width
    // Column rules: every non-blank position of the header (from the box's
    // left column) draws "│" down the lines, "┬" in the rule above them and
    // "┴" in the rule below.
    std::string header;
    bool recordNumbers = false;  // "nnnn: " before each line
    bool altKeysLeave = false;   // an Alt-letter is pushed back and ends with 29
};

struct BrowseResult {
    std::uint8_t key = 27;  // Enter, an exit key, 27 (Esc) or 29 (Alt key)
    std::string line;
    std::int32_t record = 0;
};

BrowseResult BrowseRecords(const BrowseWalk& walk, const BrowseOptions& options);

}  // namespace vc::dialogs
