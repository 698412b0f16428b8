// An index file for tests, created empty and opened, with keys as strings.
#pragma once

#include <string>

#include "records/file_create.h"
#include "records/uf_index.h"
#include "records_support.h"

namespace vc::records::testing {

// UfStatus tells how the last call went, so the wrappers read it right after the call. The base
// path carries no extension, and whoever opens the index must also call Close, since nothing here
// does it for them.
struct TestIndex {
    std::string base;
    int k = 0;
    UfHandle h = 0;
    UfDescriptor d;

    void Create(const std::string& path, int keyLength, std::int32_t records, int kinds = 1) {
        base = path;
        k = keyLength;
        CreateIndexFile(base, 1, keyLength, kinds, records);
        // A failed ASSERT leaves just this helper, and the test that called it runs on.
        ASSERT_EQ(UfStatus(), kUfOk);
    }
    void Open(int mode) {
        UfReset(h, d);
        UfOpen(h, d, static_cast<OpenMode>(mode), base, 1);
        ASSERT_EQ(UfStatus(), kUfOk);
    }
    void Close() { UfClose(h, d); }
    // Blanks pad a short key, and a longer one is cut to k characters: with k = 4, "b" becomes "b"
    // and three blanks, and "" becomes four blanks.
    std::string Key(std::string s) const {
        s.resize(static_cast<std::size_t>(k), ' ');
        return s;
    }
    std::int16_t Insert(const std::string& key, std::int32_t rec, bool unique = false) {
        UfInsertKey(h, d, Key(key).data(), rec, unique);
        return UfStatus();
    }
    std::int16_t Delete(const std::string& key, std::int32_t rec) {
        UfDeleteKey(h, d, Key(key).data(), rec);
        return UfStatus();
    }
    // Finds key; gives the key landed on (empty at the end) and its record.
    std::string Find(const std::string& key, bool& found, std::int32_t& rec) {
        std::string w = Key(key);
        UfFindKey(h, d, w.data(), found, rec);
        // A key coming back does not mean a match: the next higher key is given too, with found
        // false.
        return UfStatus() == kUfOk ? w : std::string();
    }
    std::string Next(std::int32_t& rec) {
        std::string w(static_cast<std::size_t>(k), '\0');
        bool found = false;
        UfNextKey(h, d, w.data(), found, rec);
        return found ? w : std::string();
    }
    std::string Prev(std::int32_t& rec) {
        std::string w(static_cast<std::size_t>(k), '\0');
        bool found = false;
        UfPrevKey(h, d, w.data(), found, rec);
        return found ? w : std::string();
    }
};

}  // namespace vc::records::testing
