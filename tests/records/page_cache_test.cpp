// An index file held alone keeps its pages in memory while it is open: what
// reaches the file by the close is byte for byte what the same work leaves
// in a file written through, and a program killed before the close leaves
// the file as it was opened.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "index_support.h"
#include "records/file_check.h"

namespace vc::records::testing {
namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PageCacheTest : public RecordsTest {
protected:
    // The same inserts and deletes, from the same seed, into a new index.
    void Work(TestIndex& ix, unsigned seed, int ops) {
        std::mt19937 rng(seed);
        std::vector<std::pair<std::string, std::int32_t>> in;
        for (int i = 0; i < ops; ++i) {
            if (rng() % 4 == 0 && !in.empty()) {
                const std::size_t at = rng() % in.size();
                ASSERT_EQ(ix.Delete(in[at].first, in[at].second), kUfOk);
                in.erase(in.begin() + static_cast<long>(at));
            } else {
                std::string key = "K";
                key += std::to_string(rng() % 5000);
                ASSERT_EQ(ix.Insert(key, i + 1), kUfOk);
                in.emplace_back(key, i + 1);
            }
        }
    }
};

TEST_F(PageCacheTest, FileHeldAloneEndsAsTheSameFileWrittenThrough) {
    TestIndex through;
    through.Create(Path("THROUGH"), 12, 3000);
    through.Open(1);
    Work(through, 7, 2500);
    through.Close();
    const std::string expected = Bytes(through.base + ".IN1");
    for (std::size_t pages : {std::size_t{16384}, std::size_t{3}}) {
        SCOPED_TRACE(pages);
        Records().pageCacheLimit = pages;
        TestIndex alone;
        std::string name = "ALONE";
        name += std::to_string(pages);
        alone.Create(Path(name), 12, 3000);
        alone.Open(0);
        Work(alone, 7, 2500);
        // Written back before a write that must follow them: every page
        // is on the file; the header stays in memory until the close.
        ASSERT_EQ(UfPageCache::WriteBackAll(), 0);
        EXPECT_EQ(Bytes(alone.base + ".IN1").substr(kPageSize), expected.substr(kPageSize));
        alone.Close();
        EXPECT_EQ(Bytes(alone.base + ".IN1"), expected);
        EXPECT_TRUE(CheckIndexFile(alone.base, 1).empty());
    }
}

// Records and keys added to files held alone by a program that is then
// killed: the files are as they were opened, and the checker finds them
// clean, as long as the index had room for its pages.
TEST_F(PageCacheTest, KilledBeforeTheCloseLeavesTheFilesAsOpened) {
    const std::string base = Path("KILLED");
    CreateDataFile(base, 40, 3000);
    CreateIndexFile(base, 1, 12, 1, 3000);
    const auto add = [&](int from, int to, bool close) {
        UfHandle dh = 0, ih = 0;
        UfDescriptor dd, id;
        UfReset(dh, dd);
        UfReset(ih, id);
        UfOpen(dh, dd, records::OpenMode::kExclusive, base, 0);
        UfOpen(ih, id, records::OpenMode::kExclusive, base, 1);
        for (int i = from; i < to; ++i) {
            std::string key = "R";
            key += std::to_string(i * 7919 % 100000);
            key.resize(12, ' ');
            std::uint8_t rec[40] = {};
            std::memcpy(rec, key.data(), key.size());
            std::int32_t n = 0;
            UfAddKeyed(dh, dd, ih, id, n, rec, sizeof rec, false, key.data());
            if (UfStatus() != kUfOk) return false;
        }
        if (close) {
            UfClose(ih, id);
            UfClose(dh, dd);
        }
        return true;
    };
    ASSERT_TRUE(add(0, 300, true));
    const std::string data = Bytes(base + ".DAT"), index = Bytes(base + ".IN1");
    ASSERT_TRUE(CheckRecordFile(base, 1).empty());
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Many splits and rewritten pages later, gone without a close.
        const bool ok = add(300, 2500, false);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string after = Bytes(base + ".DAT");
    const auto differs = std::mismatch(data.begin(), data.begin() + 301 * 40, after.begin());
    EXPECT_EQ(differs.first - data.begin(), 301 * 40) << "the records the file held differ";
    const auto faults = CheckRecordFile(base, 1);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    // Only the pages the splits made are on the file, beyond the pages its
    // header counts.
    const std::int32_t inUse = GetI32(reinterpret_cast<const std::uint8_t*>(index.data()), 0);
    EXPECT_TRUE(Bytes(base + ".IN1").substr(0, static_cast<std::size_t>(inUse + 1) * kPageSize) ==
                index.substr(0, static_cast<std::size_t>(inUse + 1) * kPageSize));
}

}  // namespace
}  // namespace vc::records::testing
