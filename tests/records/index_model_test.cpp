// The index against an ordered multiset: random inserts (unique and not),
// deletes, finds and walks in both directions, with the structural check
// after every batch, until the index fills up; shared, and held alone with
// its pages in memory, also with room for only a few of them.
#include <map>
#include <random>
#include <set>

#include "index_support.h"
#include "records/file_check.h"

namespace vc::records::testing {
namespace {

using Model = std::multimap<std::string, std::int32_t>;

// Seed, open mode, pages the cache of a file held alone may keep.
class IndexModelTest : public RecordsTest,
                       public ::testing::WithParamInterface<std::tuple<unsigned, int, std::size_t>> {};

std::string RandomKey(std::mt19937& rng, int k) {
    // Few distinct keys, so that equal keys are common; bytes 0x00 and 0xFF too.
    std::string key(static_cast<std::size_t>(k), '\0');
    const int n = static_cast<int>(rng() % 1500);
    for (int i = 0; i < k; ++i)
        key[static_cast<std::size_t>(i)] = static_cast<char>("\x00\x41\x7F\xFF"[(n >> (2 * (i % 5))) & 3]);
    key[0] = static_cast<char>(n % 256);
    return key;
}

std::vector<std::pair<std::string, std::int32_t>> Sorted(std::vector<std::pair<std::string, std::int32_t>> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Walks the whole index forwards and backwards and compares with the model.
void CompareWalks(TestIndex& ix, const Model& model) {
    const std::vector<std::pair<std::string, std::int32_t>> expect(model.begin(), model.end());
    std::vector<std::pair<std::string, std::int32_t>> forward, backward;
    bool found = false;
    std::int32_t rec = 0;
    std::string key = ix.Find(std::string(static_cast<std::size_t>(ix.k), '\0'), found, rec);
    if (!key.empty()) forward.emplace_back(key, rec);
    while (!(key = ix.Next(rec)).empty()) forward.emplace_back(key, rec);
    for (std::size_t i = 1; i < forward.size(); ++i) ASSERT_LE(forward[i - 1].first, forward[i].first);
    ASSERT_EQ(Sorted(forward), Sorted(expect));
    while (!(key = ix.Prev(rec)).empty()) backward.emplace_back(key, rec);
    std::reverse(backward.begin(), backward.end());
    ASSERT_EQ(backward, forward);
}

TEST_P(IndexModelTest, AgreesWithAnOrderedMultisetUntilFull) {
    const auto [seed, mode, cachePages] = GetParam();
    Records().pageCacheLimit = cachePages;
    std::mt19937 rng(seed);
    TestIndex ix;
    ix.Create(Path("M"), 8, 1500);
    ix.Open(mode);
    Model model;
    std::int32_t nextRec = 1;
    int ops = 0;
    bool full = false;
    while (!full && ops < 40000) {
        for (int step = 0; step < 250 && !full; ++step, ++ops) {
            const unsigned op = rng() % 10;
            if (op < 5) {
                const std::string key = RandomKey(rng, ix.k);
                // A key is always inserted the same way: unique, or not.
                const bool unique = (static_cast<unsigned char>(key[0]) & 1) == 0;
                const bool exists = model.count(key) > 0;
                const std::int32_t rec = nextRec++;
                const std::int16_t s = ix.Insert(key, rec, unique);
                if (unique && exists) {
                    ASSERT_EQ(s, kUfDuplicate);
                } else {
                    ASSERT_EQ(s, kUfOk) << "op " << ops;
                    model.emplace(key, rec);
                    full = ix.d.Full();
                }
            } else if (op < 7 && !model.empty()) {
                auto it = model.begin();
                std::advance(it, static_cast<long>(rng() % model.size()));
                ASSERT_EQ(ix.Delete(it->first, it->second), kUfOk) << "op " << ops;
                model.erase(it);
                ASSERT_EQ(ix.Delete(RandomKey(rng, ix.k), 0x7FFFFFF0), kUfNoKey);
            } else {
                const std::string key = RandomKey(rng, ix.k);
                bool found = false;
                std::int32_t rec = 0;
                const std::string at = ix.Find(key, found, rec);
                const auto lb = model.lower_bound(key);
                if (lb == model.end()) {
                    ASSERT_EQ(UfStatus(), kUfEnd);
                    continue;
                }
                ASSERT_EQ(at, lb->first) << "op " << ops;
                ASSERT_EQ(found, lb->first == key);
                ASSERT_EQ(model.count(at) > 0, true);
                // A few steps on from there, both ways.
                for (int i = 0; i < 3; ++i) ix.Next(rec);
                for (int i = 0; i < 3; ++i) ix.Prev(rec);
            }
        }
        ix.Close();  // an exclusive file writes its header at close
        const auto faults = CheckIndexFile(ix.base, 1);
        ix.Open(mode);
        ASSERT_TRUE(faults.empty()) << "after op " << ops << ": " << ::testing::PrintToString(faults);
        CompareWalks(ix, model);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(full) << "index never filled";
    EXPECT_EQ(ix.Insert(RandomKey(rng, ix.k), nextRec), kUfIndexFull);
    ix.Close();
    ix.Open(mode);
    CompareWalks(ix, model);
}

INSTANTIATE_TEST_SUITE_P(Seeds, IndexModelTest,
                         ::testing::Combine(::testing::Values(1u, 77u, 2024u), ::testing::Values(0, 1),
                                            ::testing::Values(std::size_t{16384})));
INSTANTIATE_TEST_SUITE_P(FewCachedPages, IndexModelTest,
                         ::testing::Combine(::testing::Values(5u, 99u), ::testing::Values(0),
                                            ::testing::Values(std::size_t{1}, std::size_t{4}, std::size_t{300})));

}  // namespace
}  // namespace vc::records::testing
