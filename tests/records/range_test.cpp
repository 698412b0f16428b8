#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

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
        UfOpen(dh, dd, records::OpenMode::kShared, base, 0);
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
            dh, ix.h, dd, ix.d, rec, sizeof rec, from, to, mask, expected, [] { return false; }, [&] { ++seen; }, n));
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
    EXPECT_TRUE(UfScanRecords(
        dh, dd, rec, sizeof rec, n, [&] { ++calls; }, never));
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
    EXPECT_FALSE(UfScanRecords(
        dh, dd, rec, sizeof rec, n, [&] { ++calls; }, [] { return true; }));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(UfScanRecords(
        dh, dd, rec, sizeof rec, n, [] { RaiseLabel("RANGE.X"); }, never));
    EXPECT_THROW(UfScanRecords(
                     dh, dd, rec, sizeof rec, n, [] { RaiseLabel("xproc"); }, never),
                 EJmp);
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
    UfOpen(bh, bd, records::OpenMode::kExclusive, big, 0);  // exclusive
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

    EXPECT_FALSE(pass(
        'c',
        [](std::int32_t n) {
            if (n == 21) UfLeavePass();
        },
        never));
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
    EXPECT_FALSE(UfScanRecords(
        dh, dd, rec, sizeof rec, n, [&] { ++calls; }, DefaultStopCallback()));
    EXPECT_EQ(calls, 0);
    screen = &platform::InstallHeadlessConsole("");
    EXPECT_TRUE(UfScanRecords(
        dh, dd, rec, sizeof rec, n, [&] { ++calls; }, DefaultStopCallback()));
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
        UfOpen(h, d, static_cast<OpenMode>(mode), base, 0);
        std::uint8_t r[32];
        for (int i = 1; i <= 2500; ++i) {
            Tagged(r, i);
            std::int32_t n = 0;
            UfAddRec(h, d, n, r, sizeof r);
        }
        if (cutShort) {
            UfClose(h, d);
            std::filesystem::resize_file(base + ".DAT", 32 * 2100 + 7);
            UfOpen(h, d, static_cast<OpenMode>(mode), base, 0);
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

namespace vc::records::testing {
namespace {

// A pass that works on the records where they lie visits the same records
// and leaves the same file in either open mode, over every record or over
// chosen ones (freed ones and ones beyond the count passed over): what the
// step changed and said so reaches the file, however the pass ends.
class InPlacePassTest : public RecordsTest {
protected:
    static constexpr std::uint16_t kSize = 3000;  // 21 records to a block
    struct Outcome {
        std::vector<std::int32_t> seen;
        std::string file;
        bool completed = false;
        bool operator==(const Outcome&) const = default;
    };
    // stopAt: the call of the stop call-back that ends the pass; leaveAt:
    // the one whose step leaves through the labelled exit "x".
    Outcome Pass(int mode, const std::vector<std::int32_t>* chosen, std::int32_t stopAt, std::int32_t leaveAt) {
        const std::string base = Path("INPLACE" + std::to_string(++files_));
        CreateDataFile(base, kSize, 300);
        UfHandle h = 0;
        UfDescriptor d;
        UfOpen(h, d, static_cast<OpenMode>(mode), base, 0);
        std::vector<std::uint8_t> r(kSize, 'o');
        for (int i = 1; i <= 200; ++i) {
            std::int32_t n = 0;
            UfAddRec(h, d, n, r.data(), r.size());
        }
        UfDeleteRec(h, d, 50);
        Outcome out;
        std::int32_t asked = 0;
        std::vector<std::uint8_t> buffer(kSize);
        out.completed = UfScanRecordsInPlace(
            h, d, buffer.data(), buffer.size(), chosen,
            [&](std::uint8_t* rec, std::int32_t n) {
                out.seen.push_back(n);
                if (n == leaveAt) UfLeavePass();
                if (n % 3 != 0) return false;
                rec[7] = 'w';
                rec[kSize - 1] = static_cast<std::uint8_t>('0' + n % 10);
                return true;
            },
            [&] { return ++asked == stopAt; });
        UfClose(h, d);
        std::ifstream f(base + ".DAT", std::ios::binary);
        out.file.assign(std::istreambuf_iterator<char>(f), {});
        return out;
    }
    int files_ = 0;
};

TEST_F(InPlacePassTest, SameRecordsAndFileInBothModes) {
    std::vector<std::int32_t> sparse{5, 50, 51, 120, 199, 200, 250}, dense;
    for (std::int32_t n = 100; n <= 160; ++n) dense.push_back(n);
    const struct {
        const char* name;
        const std::vector<std::int32_t>* chosen;
        std::int32_t stopAt, leaveAt;
        std::size_t visited;
    } cases[] = {
        {"every record", nullptr, 0, 0, 199},
        {"sparse, with a freed one and one beyond the count", &sparse, 0, 0, 5},
        {"dense", &dense, 0, 0, 61},
        {"stopped at the 40th record", nullptr, 40, 0, 39},
        {"left by the labelled exit", &dense, 0, 130, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome alone = Pass(0, c.chosen, c.stopAt, c.leaveAt);
        const Outcome shared = Pass(1, c.chosen, c.stopAt, c.leaveAt);
        EXPECT_TRUE(alone == shared);
        EXPECT_EQ(alone.seen.size(), c.visited);
        EXPECT_EQ(alone.completed, c.stopAt == 0 && c.leaveAt == 0);
        // Every record the step changed, and no other, as it changed it.
        for (std::int32_t n = 1; n <= 200; ++n) {
            const std::size_t at = static_cast<std::size_t>(n) * kSize;
            const bool changed =
                n % 3 == 0 && n != c.leaveAt && std::find(alone.seen.begin(), alone.seen.end(), n) != alone.seen.end();
            ASSERT_EQ(alone.file[at + 7], changed ? 'w' : (n == 50 ? alone.file[at + 7] : 'o')) << n;
            if (changed) {
                ASSERT_EQ(alone.file[at + kSize - 1], '0' + n % 10) << n;
            }
        }
    }
}

}  // namespace
}  // namespace vc::records::testing

namespace vc::records::testing {
namespace {

// The records of a key range, group by group after a fixed prefix, against
// every key tested one by one; only the range's entries are walked.
class KeyRangeRecordsTest : public RecordsTest {
protected:
    // Keys "P" + group + 4 code bytes + "zz" and some of other prefixes.
    void SetUp() override {
        RecordsTest::SetUp();
        ix.Create(Path("GROUPS"), 8, 2000);
        ix.Open(0);
        std::int32_t rec = 0;
        for (const char prefix : {'O', 'P', 'Q'})
            for (const char group : {'a', 'b', 'c', '\xFF'}) {
                if (prefix != 'P' && group != 'b') continue;
                for (int code = 0; code < 120; ++code) {
                    std::string key{prefix, group};
                    key += std::string(1, static_cast<char>('A' + code % 6)) + std::to_string(100 + code) + "zz";
                    // Records not in key order, as an index has them.
                    const std::int32_t n = 1 + (rec++ * 37) % 1000;
                    ASSERT_EQ(ix.Insert(key, n), kUfOk);
                    keys.emplace_back(key, n);
                }
            }
    }
    TestIndex ix;
    std::vector<std::pair<std::string, std::int32_t>> keys;
};

TEST_F(KeyRangeRecordsTest, GivesTheRecordsOfTheRangeInEveryGroup) {
    const std::uint8_t prefix[1] = {'P'};
    const UfRangedKeys layout{prefix, 1, 1, 4};
    const std::string open0(4, '\0'), open1(4, '\xFF');
    const struct {
        std::string from, to, mask;
        bool narrow;
    } cases[] = {
        {open0, open1, "****", false}, {"B110", "B150", "****", true},
        {open0, open1, "C1**", true},                              // a literal prefix narrows too
        {"A", open1, "*1*0", false},                               // no literal prefix: the whole rest of each group
        {"F", "G", "****", true},      {"Z", "ZZ", "****", true},  // nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + ".." + c.to + " " + c.mask);
        const UfKeyRangeRecords got =
            UfCollectKeyRange(ix.h, ix.d, layout, c.from.data(), c.to.data(), c.mask.data(), 100000);
        std::vector<std::int32_t> expected;
        for (const auto& [key, n] : keys) {
            bool more = false;
            if (key[0] == 'P' && UfRangeTest(key.data() + 2, c.mask.data(), c.from.data(), c.to.data(), 4, 0, more))
                expected.push_back(n);
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_TRUE(got.complete);
        EXPECT_EQ(got.records, expected);
        // Each group is entered once and left at the range's end.
        if (c.narrow) {
            EXPECT_LE(got.entriesWalked, static_cast<std::int64_t>(expected.size()) + 2 * 4 + 2);
        }
    }
    EXPECT_FALSE(UfCollectKeyRange(ix.h, ix.d, layout, open0.data(), open1.data(), "****", 100).complete);
    EXPECT_TRUE(log.warnings.empty());
}

TEST_F(KeyRangeRecordsTest, DamagedIndexGivesNothingAndNoWarning) {
    // A leaf of the range that says it is another page.
    bool found = false;
    std::int32_t rec = 0;
    ix.Find("PbB1", found, rec);
    const std::int32_t leaf = ix.d.page.Own();
    ix.Close();
    {
        std::fstream f(ix.base + ".IN1", std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(leaf) * kPageSize + 2);
        f.put('\x7F');
    }
    ix.Open(0);
    const std::uint8_t prefix[1] = {'P'};
    const std::string open0(4, '\0'), open1(4, '\xFF');
    const UfKeyRangeRecords got =
        UfCollectKeyRange(ix.h, ix.d, {prefix, 1, 1, 4}, open0.data(), open1.data(), "****", 100000);
    EXPECT_FALSE(got.complete);
    EXPECT_TRUE(got.records.empty());
    EXPECT_TRUE(log.warnings.empty());
    // The warnings are shown again afterwards.
    Records().ui.warning("after");
    EXPECT_EQ(log.warnings, std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace vc::records::testing
