/*
 * Drives the record browser with scripted keys over an index in memory, and checks the key it ends
 * with, the chosen record, the screen and the number of refused keys. The fixture supplies the
 * call-backs: seek, next and prev move one shared cursor, read puts a record number in area_, and
 * lineOf builds the line from area_. A line is therefore right only if its record was the last one
 * read. Each test adjusts the options, queues its keys and then calls BrowseRecords.
 */
#include "dialogs/browse.h"
#include "console/keys.h"
#include "core/cp737.h"
#include "dialogs/line_editor.h"
#include "dialogs_fixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>

namespace vc::dialogs {
namespace {

// An index in memory: keys K001..K030 of records 1..30, and the record
// area that reading fills.
class Browse : public DialogsFixture {
protected:
    void SetUp() override {
        DialogsFixture::SetUp();
        for (int i = 1; i <= 30; ++i) index_[{Key(i), i}] = i;
        walk_.seek = [this](std::string& key, std::int32_t& rec) {
            // Records are numbered from 1, so record 0 sorts before every entry with this key. The
            // search finds the first entry with the key or, failing that, the next higher key.
            cursor_ = index_.lower_bound({key, 0});
            return Here(key, rec);
        };
        walk_.next = [this](std::string& key, std::int32_t& rec) {
            // Stepping past the end of a map is undefined, so the cursor stays there. A step from
            // the last entry to the end also returns false, through Here.
            if (cursor_ == index_.end()) return false;
            ++cursor_;
            return Here(key, rec);
        };
        walk_.prev = [this](std::string& key, std::int32_t& rec) {
            // At the first entry the cursor does not move. From the end position, a step back
            // gives the last entry.
            if (cursor_ == index_.begin()) return false;
            --cursor_;
            return Here(key, rec);
        };
        walk_.read = [this](std::int32_t rec) {
            area_ = rec;
            return true;
        };
        opt_.keyFrom = "K005";
        opt_.keyTo = "K025";
        opt_.keyMask = "K0**";
        opt_.lineOf = [this](std::string& line) {
            line = "Item" + Key(area_).substr(1);
            return area_ != 10;  // record 10 is not shown
        };
        opt_.left = 10;
        opt_.right = 30;
        opt_.top = 3;
        opt_.bottom = 12;  // six rows of lines
        opt_.title = "Είδη"_cp;
        opt_.exitKeys = CharSet{keycode::kF5};
    }
    // Pads to three digits, 7 giving K007, so that the text order of the keys is their number
    // order. Works for numbers of at most three digits; a longer one would make the count of zeros
    // wrap around.
    static std::string Key(int i) {
        std::string n = std::to_string(i);
        return 'K' + std::string(3 - n.size(), '0') + n;
    }
    // At the end of the index it returns false and leaves key and rec as they were.
    bool Here(std::string& key, std::int32_t& rec) {
        if (cursor_ == index_.end()) return false;
        key = cursor_->first.first;
        rec = cursor_->first.second;
        return true;
    }

    std::map<std::pair<std::string, int>, int> index_;
    // Has no position until the first seek. It stays valid because the index does not change after
    // SetUp.
    std::map<std::pair<std::string, int>, int>::iterator cursor_;
    int area_ = 0;
    BrowseWalk walk_;
    BrowseOptions opt_;
};

TEST_F(Browse, KeysOverTheRange) {
    struct Case {
        const char* name;
        const char* keys;
        std::uint8_t key;
        int record;
        int refusals;
    };
    // The first page shows 5 to 9 and 11, as 10 is hidden, so PgDn goes to 11 and a second one to
    // 17. The last page shows 20 to 25: from 25, PgUp goes to 20 and then to 14. Record 0 stands
    // for no choice, and the row typing item007 expects key 13 without an {Enter}.
    const Case cases[] = {
        {"first line", "{Enter}", 13, 5, 0},
        {"down", "{Down}{Down}{Down}{Enter}", 13, 8, 0},
        {"the hidden record is passed", "{Down}{Down}{Down}{Down}{Down}{Enter}", 13, 11, 0},
        {"PgDn to the last row, then a page", "{PgDn}{Enter}", 13, 11, 0},
        {"a page on", "{PgDn}{PgDn}{Enter}", 13, 17, 0},
        {"scrolling a line at the bottom", "{PgDn}{Down}{Enter}", 13, 12, 0},
        {"to the end of the range", "{C-End}{Down}{Enter}", 13, 25, 1},
        {"up at the start", "{Up}{PgUp}{Enter}", 13, 5, 2},
        {"back to the start", "{C-End}{C-Home}{Enter}", 13, 5, 0},
        {"a page back keeps the page full", "{C-End}{PgUp}{PgUp}{Enter}", 13, 14, 0},
        {"an exit key", "{Down}{F5}", 5, 6, 0},
        {"Esc", "{Down}{Esc}", 27, 0, 0},
        {"type to find", "item007", 13, 7, 0},
        {"sideways at the edge", "{Left}{Enter}", 13, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        Keys(c.keys);
        // Cleared so that a record left from the previous row cannot satisfy the check on area_
        // below.
        area_ = 0;
        const BrowseResult r = BrowseRecords(walk_, opt_);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.record, c.record);
        if (c.record != 0) {
            EXPECT_EQ(r.line, "Item" + Key(c.record).substr(1));
            EXPECT_EQ(area_, c.record);  // the chosen record is read again
        }
        EXPECT_EQ(Refusals(), c.refusals);
    }
}

TEST_F(Browse, ScreenNumbersSidewaysAndEmptyRanges) {
    opt_.recordNumbers = true;
    // Wider than the 19 columns inside the box, so the lines can move sideways. Two steps right
    // cut two characters from the record number as well: "0005: " becomes "05: ".
    opt_.lineWidth = 40;
    Keys("{Dump}{Right}{Right}{Dump}{End}{Right}{Home}{Esc}");
    BrowseRecords(walk_, opt_);
    auto d = Dumps();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NE(d[0].find("│0005: Item005"), std::string::npos) << d[0];
    EXPECT_NE(d[0].find("│0011: Item011"), std::string::npos);
    EXPECT_NE(d[0].find("▼"), std::string::npos);  // more lines after the page
    EXPECT_NE(d[1].find("│05: Item005"), std::string::npos) << d[1];
    // The {Right} after {End} has nowhere left to go.
    EXPECT_EQ(Refusals(), 1);

    // Column rules from the header's non-blank positions.
    opt_.recordNumbers = false;
    // The bar is the fifth character, so the rule is drawn over the fifth character of each line:
    // Item005 shows as Item│05.
    opt_.header = "    |";
    Keys("{Dump}{Esc}");
    BrowseRecords(walk_, opt_);
    d = Dumps();
    EXPECT_NE(d[0].find("├────┬"), std::string::npos) << d[0];
    EXPECT_NE(d[0].find("│Item│05 "), std::string::npos);
    EXPECT_NE(d[0].find("├────┴"), std::string::npos);
    // The options are shared by the rest of the test, so the header must not stay for the next
    // browsers.
    opt_.header.clear();

    // This range lies beyond the last key, K030. The box shows a message instead of lines, and a
    // plain x then ends the browser with the code of Esc.
    opt_.keyFrom = "K100";
    opt_.keyTo = "K200";
    Keys("{Dump}x");
    EXPECT_EQ(BrowseRecords(walk_, opt_).key, 27);
    EXPECT_NE(Dumps()[0].find("│ Δεν υπάρχουν εγγραφ"), std::string::npos) << Dumps()[0];  // cut to the box

    // The mask "K01*" leaves K010 to K019.
    opt_.keyFrom = "K001";
    opt_.keyTo = "K030";
    opt_.keyMask = "K01*";
    Keys("{Enter}");
    EXPECT_EQ(BrowseRecords(walk_, opt_).record, 11);  // 10 is hidden by the line call-back
}

// Records 7 to 30 are hidden, so every look for a line after record 6 walks
// them all. Keys typed meanwhile are neither lost nor taken for a stop,
// and an Esc typed during a long read still ends the browser.
TEST_F(Browse, KeysTypedAheadOverHiddenRecordsAreKept) {
    opt_.keyFrom = "K001";
    opt_.keyTo = "K030";
    opt_.keyMask = "K0**";
    opt_.lineOf = [this](std::string& line) {
        line = "Item" + Key(area_).substr(1);
        return area_ <= 6;
    };
    struct Case {
        const char* name;
        const char* keys;
        std::uint8_t key;
        int record;
        int refusals;
    };
    // The Esc row must end with 27 although moves and an {Enter} follow it. In the row with
    // {C-End}, that key lands on 6, the last visible record, and {Up} gives 5. In the last row
    // {PgDn} already reaches 6, so both {Down} keys are refused.
    const Case cases[] = {
        {"Esc typed ahead", "{Down}{Pause 0}{Esc}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}", 27, 0, 0},
        {"moves typed ahead", "{Down}{Pause 0}{Down}{Pause 0}{Down}{Enter}", 13, 4, 0},
        {"a move typed during the read to the end", "{C-End}{Pause 0}{Up}{Enter}", 13, 5, 0},
        {"searching typed ahead", "{Down}{Pause 0}i{Pause 0}t{Pause 0}e{Pause 0}m{Pause 0}0{Pause 0}0{Pause 0}3", 13, 3,
         0},
        {"Esc during a page read", "{PgDn}{PgDn}{Pause 0}{Esc}", 27, 0, 0},
        {"the end of the range after the marks were drawn", "{PgDn}{Down}{Down}{Enter}", 13, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        Keys(c.keys);
        area_ = 0;
        const BrowseResult r = BrowseRecords(walk_, opt_);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.record, c.record);
        EXPECT_EQ(Refusals(), c.refusals);
    }
}

TEST_F(Browse, AltKeysLeaveWhenAllowed) {
    opt_.altKeysLeave = true;
    Keys("{A-x}");
    // 29 reports that an Alt key ended the browser. The key itself is left pushed back, where the
    // caller can find out which one it was.
    EXPECT_EQ(BrowseRecords(walk_, opt_).key, 29);
    // Must stop the test on failure, since the next line reads the value.
    ASSERT_TRUE(console::PeekPushedKey().has_value());
    EXPECT_TRUE(console::IsAltKey(*console::PeekPushedKey()));
}

}  // namespace
}  // namespace vc::dialogs
