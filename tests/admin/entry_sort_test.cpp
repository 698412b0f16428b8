#include "admin/entry_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace vc::admin {
namespace {

// Beyond its budget the sorter puts runs in a temporary file and merges
// them: the order is that of a sort of everything in memory, carried bytes
// included, read as often as asked; entries that come in order need no
// sort.
TEST(EntrySort, RunsOnTheDiskMergeIntoTheOrderOfAllInMemory) {
    constexpr std::size_t kSize = 13, kCompare = 9;
    for (const std::size_t budget : {std::size_t{1} << 20, std::size_t{1000}, std::size_t{130}}) {
        for (const bool ordered : {false, true}) {
            SCOPED_TRACE("budget " + std::to_string(budget) + (ordered ? ", in order" : ""));
            EntrySorter sorter(kSize, kCompare, budget);
            std::mt19937 rng(static_cast<unsigned>(budget));
            std::vector<std::string> all;
            for (int i = 0; i < 3000; ++i) {
                std::string e(kSize, '\0');
                const unsigned key = ordered ? static_cast<unsigned>(i) : rng() % 500;
                for (int b = 0; b < 4; ++b) e[static_cast<std::size_t>(b)] = static_cast<char>(key >> (24 - 8 * b));
                for (int b = 4; b < 9; ++b)
                    e[static_cast<std::size_t>(b)] = static_cast<char>(static_cast<std::uint64_t>(i) >> (8 * (8 - b)));
                e[12] = static_cast<char>(rng());  // carried, not compared
                all.push_back(e);
                sorter.Add(reinterpret_cast<const std::uint8_t*>(e.data()));
            }
            std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
                return a.compare(0, kCompare, b, 0, kCompare) < 0;
            });
            EXPECT_EQ(sorter.Size(), all.size());
            for (int pass = 0; pass < 2; ++pass) {
                EntrySorter::Reader r = sorter.Read();
                std::size_t n = 0;
                for (const std::uint8_t* e = r.Next(); e != nullptr; e = r.Next(), ++n) {
                    ASSERT_LT(n, all.size());
                    ASSERT_EQ(std::string(reinterpret_cast<const char*>(e), kSize), all[n]) << "entry " << n;
                }
                EXPECT_EQ(n, all.size());
            }
        }
    }
}

}  // namespace
}  // namespace vc::admin
