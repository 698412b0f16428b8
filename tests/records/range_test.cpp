#include <fstream>
#include <functional>

#include "core/labels.h"
#include "index_support.h"
#include "records/range.h"

namespace vc::records::testing {
namespace {

TEST(RangeTest, KeyAgainstRangeAndMask) {
    const std::string open0(4, '\0'), open1(4, '\xFF');
    const struct {
        std::string key, mask, from, to;
        bool match, mayContinue;
    } cases[] = {
        {"ABCD", "****", open0, open1, true, true},
        {"ABxy", "AB**", open0, open1, true, true},
        {"ACxy", "AB**", open0, open1, false, false},  // past the literal prefix: stop
        {std::string("XB\x01\x02", 4), "*B**", open0, open1, true, true},
        {"XCzz", "*B**", open0, open1, false, true},  // no literal prefix: go on
        {"ABCD", "****", "ABCE", open1, false, false},
        {"ABCD", "****", open0, "ABCC", false, false},
        {"ABCD", "A*C*", "ABCD", "ABCD", true, true},
        {"abcd", "AB**", open0, open1, false, false},  // bytes, no case folding
    };
    for (const auto& c : cases) {
        bool more = !c.mayContinue;
        EXPECT_EQ(UfRangeTest(c.key.data(), c.mask.data(), c.from.data(), c.to.data(), 4, 0, more), c.match)
            << c.key << " " << c.mask;
        EXPECT_EQ(more, c.mayContinue) << c.key << " " << c.mask;
    }
    bool more = false;
    EXPECT_TRUE(UfRangeTest("..AB", "..A*", "..AA", "..AC", 2, 2, more));  // from an offset
}

TEST(RangeTest, StartKey) {
    char start[4];
    const std::string open0(4, '\0'), open1(4, '\xFF');
    UfRangeStart(start, open0.data(), open1.data(), "AB**", 4);
    EXPECT_EQ(std::string(start, 4), std::string("AB\0\0", 4));
    UfRangeStart(start, "AC\0\0", open1.data(), "AB**", 4);
    EXPECT_EQ(std::string(start, 4), std::string("AC\0\0", 4));
    UfRangeStart(start, open0.data(), open1.data(), "*B**", 4);
    EXPECT_EQ(std::string(start, 4), std::string("\0B\0\0", 4));
}

class ScanTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        base = Path("SCAN");
        CreateDataFile(base, 32, 50);
        ix.Create(base, 4, 50);
        UfReset(dh, dd);
        UfOpen(dh, dd, 1, base, 0);
        ix.Open(1);
    }
    void Add(const std::string& key) {
        std::uint8_t rec[32] = {};
        std::memcpy(rec, key.data(), 4);
        std::int32_t n = 0;
        UfAddKeyed(dh, dd, ix.h, ix.d, n, rec, sizeof rec, false, key.data());
        ASSERT_EQ(UfStatus(), kUfOk);
    }
    // Keys handed over by a key pass, and how often the stop call-back was asked.
    std::vector<std::string> KeyPass(const std::string& mask, int& asked) {
        const std::string from(4, '\0'), to(4, '\xFF');
        std::vector<std::string> seen;
        asked = 0;
        std::int32_t n = 0;
        EXPECT_TRUE(UfScanKeyRange(
            dh, ix.h, dd, ix.d, rec, sizeof rec, from.data(), to.data(), mask.data(),
            [&] {
                ++asked;
                return false;
            },
            [&] { seen.emplace_back(reinterpret_cast<char*>(rec), 4); }, n));
        return seen;
    }
    std::string base;
    UfHandle dh = 0;
    UfDescriptor dd;
    TestIndex ix;
    std::uint8_t rec[32] = {};
};

TEST_F(ScanTest, KeyPassFollowsTheMaskPrefix) {
    for (const char* k : {"AA12", "AB01", "AB77", "ABZZ", "AC00", "XB12", "ZZZZ"}) Add(k);
    int asked = 0;
    EXPECT_EQ(KeyPass("AB**", asked), (std::vector<std::string>{"AB01", "AB77", "ABZZ"}));
    EXPECT_EQ(asked, 3);  // stopped at AC00
    EXPECT_EQ(KeyPass("*B**", asked), (std::vector<std::string>{"AB01", "AB77", "ABZZ", "XB12"}));
    EXPECT_EQ(asked, 7);  // every key, as the mask has no literal prefix
    EXPECT_EQ(KeyPass("Q***", asked), (std::vector<std::string>{}));
    EXPECT_EQ(asked, 0);
}

// A caller whose keys are shorter or longer than the index header's key
// length: the scan refuses the index with the rebuild warning and reads no
// key byte; with the right length the same pass goes on.
TEST_F(ScanTest, KeyPassRefusesAnIndexOfAnotherKeyLength) {
    Add("AB01");
    const char from[4] = {0, 0, 0, 0}, to[4] = {'\xFF', '\xFF', '\xFF', '\xFF'}, mask[4] = {'*', '*', '*', '*'};
    std::int32_t n = 0;
    int seen = 0;
    for (int expected : {3, 8}) {
        SCOPED_TRACE(expected);
        log = {};
        EXPECT_FALSE(UfScanKeyRange(
            dh, ix.h, dd, ix.d, rec, sizeof rec, from, to, mask, expected, [] { return false; }, [&] { ++seen; },
            n));
        EXPECT_EQ(UfStatus(), kUfUnavailable);
        ASSERT_EQ(log.warnings.size(), 1u);
        EXPECT_NE(log.warnings[0].find("SCAN.IN1"), std::string::npos);
    }
    EXPECT_EQ(seen, 0);
    EXPECT_TRUE(UfScanKeyRange(
        dh, ix.h, dd, ix.d, rec, sizeof rec, from, to, mask, 4, [] { return false; }, [&] { ++seen; }, n));
    EXPECT_EQ(seen, 1);
}

TEST_F(ScanTest, RecordPass) {
    std::int32_t n = 0;
    int calls = 0;
    const auto never = [] { return false; };
    EXPECT_TRUE(UfScanRecords(dh, dd, rec, sizeof rec, n, [&] { ++calls; }, never));
    EXPECT_EQ(calls, 0);
    for (const char* k : {"K001", "K002", "K003", "K004"}) Add(k);
    UfDeleteRec(dh, dd, 2);
    const std::int32_t count = dd.Count();
    const std::int32_t head = dd.FreeHead();
    std::vector<std::int32_t> visited;
    EXPECT_TRUE(UfScanRecords(
        dh, dd, rec, sizeof rec, n,
        [&] {
            visited.push_back(n);
            rec[5] = 'w';
            UfWriteRec(dh, dd, n, rec, sizeof rec, false);
        },
        never));
    EXPECT_EQ(visited, (std::vector<std::int32_t>{1, 3, 4}));
    EXPECT_EQ(dd.Count(), count);
    EXPECT_EQ(dd.FreeHead(), head);
    UfReadRec(dh, dd, 3, rec, sizeof rec, false);
    EXPECT_EQ(rec[5], 'w');
    calls = 0;
    EXPECT_FALSE(UfScanRecords(dh, dd, rec, sizeof rec, n, [&] { ++calls; }, [] { return true; }));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(UfScanRecords(dh, dd, rec, sizeof rec, n, [] { RaiseLabel("X"); }, never));
    EXPECT_THROW(UfScanRecords(dh, dd, rec, sizeof rec, n, [] { RaiseLabel("xproc"); }, never), EJmp);
}

// A pass over a file held alone keeps its writes in the block it reads and
// gives them to the file when it moves on or ends. Seen from outside (the
// file's bytes read past the file layer), every write is there by the end
// of the pass, however it ends, and before any later write of the record
// files; inside the pass a record reads back as written.
TEST_F(ScanTest, WritesOfAPassReachTheFileBeforeAnyLaterWriteAndAtEveryEnd) {
    constexpr std::uint16_t kSize = 4000;  // 16 records to a block
    constexpr std::int32_t kRecords = 40;
    const std::string big = Path("BIG");
    CreateDataFile(big, kSize, kRecords);
    UfHandle bh = 0;
    UfDescriptor bd;
    UfReset(bh, bd);
    UfOpen(bh, bd, 0, big, 0);  // exclusive
    std::vector<std::uint8_t> r(kSize, 'o');
    for (std::int32_t i = 1; i <= kRecords; ++i) {
        std::int32_t n = 0;
        UfAddRec(bh, bd, n, r.data(), r.size());
    }
    const auto onDisk = [&](std::int32_t n) {
        std::ifstream f(big + ".DAT", std::ios::binary);
        f.seekg(static_cast<std::streamoff>(n) * kSize + 7);
        return static_cast<char>(f.get());
    };
    const auto written = [&] {
        std::string s;
        for (std::int32_t n = 1; n <= kRecords; ++n) s += onDisk(n);
        return s;
    };
    const auto pass = [&](char mark, const std::function<void(std::int32_t)>& after,
                          const std::function<bool(std::int32_t)>& stopAt) {
        std::int32_t n = 0;
        return UfScanRecords(
            bh, bd, r.data(), r.size(), n,
            [&] {
                if (n % 2 == 0) return;
                r[7] = mark;
                UfWriteRec(bh, bd, n, r.data(), r.size(), false);
                after(n);
            },
            [&] { return stopAt(n); });
    };
    const auto nothing = [](std::int32_t) {};
    const auto never = [](std::int32_t) { return false; };
    const auto expect = [&](char mark, std::int32_t upTo) {
        std::string s;
        for (std::int32_t n = 1; n <= kRecords; ++n) s += n % 2 == 1 && n < upTo ? mark : 'o';
        return s;
    };

    EXPECT_TRUE(pass('a', nothing, never));
    EXPECT_EQ(written(), expect('a', kRecords + 1));

    EXPECT_FALSE(pass('b', nothing, [](std::int32_t n) { return n == 25; }));
    EXPECT_EQ(written().substr(0, 24), expect('b', 25).substr(0, 24));
    EXPECT_EQ(written().substr(24), expect('a', kRecords + 1).substr(24));

    EXPECT_FALSE(pass('c', [](std::int32_t n) { if (n == 21) RaiseLabel("x"); }, never));
    EXPECT_EQ(written().substr(0, 21), expect('c', 22).substr(0, 21));

    std::string seenAtOtherWrite, readBack;
    EXPECT_TRUE(pass(
        'd',
        [&](std::int32_t n) {
            if (n == 19) {
                std::uint8_t other[32] = {'Z'};
                UfWriteRec(dh, dd, 1, other, sizeof other, false);  // another file
                seenAtOtherWrite = written();
            }
            std::vector<std::uint8_t> again(kSize);
            UfReadRec(bh, bd, n, again.data(), again.size(), false);
            readBack += static_cast<char>(again[7]);
        },
        never));
    EXPECT_EQ(readBack, std::string(kRecords / 2, 'd'));
    EXPECT_EQ(seenAtOtherWrite.substr(0, 19), expect('d', 20).substr(0, 19));
    EXPECT_EQ(written(), expect('d', kRecords + 1));
    UfClose(bh, bd);
}

}  // namespace
}  // namespace vc::records::testing

namespace vc::records::testing {
namespace {

TEST_F(ScanTest, DefaultStopIsTheEscKey) {
    for (const char* k : {"K001", "K002", "K003"}) Add(k);
    screen = &platform::InstallHeadlessConsole("{Pause 0}{Esc}");
    std::int32_t n = 0;
    int calls = 0;
    EXPECT_FALSE(UfScanRecords(dh, dd, rec, sizeof rec, n, [&] { ++calls; }, DefaultStopCallback()));
    EXPECT_EQ(calls, 0);
    screen = &platform::InstallHeadlessConsole("");
    EXPECT_TRUE(UfScanRecords(dh, dd, rec, sizeof rec, n, [&] { ++calls; }, DefaultStopCallback()));
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace vc::records::testing

namespace vc::records::testing {
namespace {

// A record pass sees what it writes itself, in either open mode: records
// rewritten, freed and added ahead of it, and a file shorter than its
// header says stops at the same record with the same fatal point.
class PassModesTest : public RecordsTest {
protected:
    struct Seen {
        std::vector<std::pair<std::int32_t, int>> records;  // number, tag
        int fatalPoint = 0;
        bool operator==(const Seen&) const = default;
    };
    static int TagOf(const std::uint8_t* r) { return GetI32(r, 4); }
    static void Tagged(std::uint8_t* r, int tag) {
        std::memset(r, 0, 32);
        r[0] = 'R';
        PutI32(r, 4, tag);
    }
    Seen Pass(int mode, bool cutShort) {
        const std::string base = Path("PASS" + std::to_string(mode) + (cutShort ? "C" : ""));
        CreateDataFile(base, 32, 3000);
        UfHandle h = 0;
        UfDescriptor d;
        UfOpen(h, d, mode, base, 0);
        std::uint8_t r[32];
        for (int i = 1; i <= 2500; ++i) {
            Tagged(r, i);
            std::int32_t n = 0;
            UfAddRec(h, d, n, r, sizeof r);
        }
        if (cutShort) {
            UfClose(h, d);
            std::filesystem::resize_file(base + ".DAT", 32 * 2100 + 7);
            UfOpen(h, d, mode, base, 0);
        }
        Seen seen;
        std::int32_t n = 0;
        std::uint8_t buf[32];
        try {
            UfScanRecords(
                h, d, buf, sizeof buf, n,
                [&] {
                    seen.records.emplace_back(n, TagOf(buf));
                    std::uint8_t w[32];
                    if (n == 1) {
                        Tagged(w, 9200);
                        UfWriteRec(h, d, 200, w, sizeof w, false);
                        UfWriteRec(h, d, 2050, w, sizeof w, false);
                    } else if (n == 2) {
                        UfDeleteRec(h, d, 150);
                    } else if (n == 3) {
                        Tagged(w, 9150);
                        std::int32_t added = 0;
                        UfAddRec(h, d, added, w, sizeof w);
                    }
                },
                [] { return false; });
        } catch (const FatalSeen& f) {
            seen.fatalPoint = f.point;
        }
        UfClose(h, d);
        return seen;
    }
};

TEST_F(PassModesTest, WritesAheadOfThePassAreSeenInBothModes) {
    for (const bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "file cut short" : "whole file");
        const Seen exclusive = Pass(0, cutShort), shared = Pass(1, cutShort);
        EXPECT_EQ(exclusive, shared);
        const auto tagAt = [&](std::int32_t rec) {
            for (const auto& [n, tag] : exclusive.records)
                if (n == rec) return tag;
            return 0;
        };
        EXPECT_EQ(tagAt(150), 9150);  // freed, then added again
        EXPECT_EQ(tagAt(200), 9200);
        EXPECT_EQ(tagAt(2099), 2099);
        EXPECT_EQ(tagAt(2050), 9200);
        EXPECT_EQ(exclusive.fatalPoint, cutShort ? 10 : 0);
        EXPECT_EQ(exclusive.records.size(), cutShort ? 2099u : 2500u);
    }
}

}  // namespace
}  // namespace vc::records::testing

