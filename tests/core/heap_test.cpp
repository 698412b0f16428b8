/*
 * Checks a heap that keeps track of the blocks it hands out and can free all those allocated since
 * a mark. Each block has a header in front of its data, and the core state points to the newest
 * one. The fixture gives every test a fresh core state and its own log file, named by an
 * environment variable, from which the tests read back the heap's debug lines.
 */
#include "core/heap.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/core_state.h"
#include "core/run_error.h"

namespace vc {
namespace {

class Heap : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCore();
        // Must be a writable array, as mkstemp puts the final name over the X characters. It also
        // creates and opens the file; only the name is needed, so the descriptor is closed.
        char name[] = "/tmp/vc_debuglog_XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        log_ = name;
        setenv("VATCONV_DEBUG_LOG", log_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VATCONV_DEBUG_LOG");
        std::remove(log_.c_str());
        ResetCore();
    }
    // Opens the file anew on every call, so it sees all lines written up to then.
    std::string DebugLines() const {
        std::ifstream in(log_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string log_;
};

TEST_F(Heap, BlockHasCheckWordSizeAndChainLinks) {
    auto* a = static_cast<std::uint32_t*>(TrackedAlloc(10));
    auto* b = static_cast<std::uint32_t*>(TrackedAlloc(20));
    ASSERT_TRUE(a && b);
    // The header lies directly before the data, so one BlockHeader back from the pointer is its
    // start. Its first two words are the check word and the requested size, here 20.
    const auto* hb = reinterpret_cast<const BlockHeader*>(b) - 1;
    const auto* words = reinterpret_cast<const std::uint32_t*>(hb);
    EXPECT_EQ(words[0], kBlockCheck);
    EXPECT_EQ(words[1], 20u);
    EXPECT_EQ(Core().newestBlock, hb);
    TrackedFree(b);  // the newest link moves to the older neighbour
    EXPECT_EQ(Core().newestBlock, reinterpret_cast<const BlockHeader*>(a) - 1);
    // Zero and negative sizes give null and add no block, which the count of 0 at the end
    // confirms.
    EXPECT_EQ(TrackedAlloc(0), nullptr);
    EXPECT_EQ(TrackedAlloc(-5), nullptr);
    TrackedFree(nullptr);
    TrackedFree(a);
    EXPECT_EQ(TrackedBlockCount(), 0u);
}

TEST_F(Heap, FreeOfAForeignOrFreedPointerIsBadFree) {
    void* p = TrackedAlloc(8);
    TrackedFree(p);
    EXPECT_THROW(TrackedFree(p), HeapError);
    int onStack[8] = {};
    try {
        TrackedFree(&onStack[4]);
        FAIL();
    } catch (const HeapError& e) {
        EXPECT_STREQ(e.what(), "bad free");
    }
}

TEST_F(Heap, GetBlockSizes) {
    // 65520 is the largest size accepted; one byte more raises run-time error 203. Size 0 succeeds
    // but gives a null pointer.
    struct Case {
        std::uint16_t size;
        bool runError;
        bool null;
    } cases[] = {
        {65520, false, false}, {65521, true, false}, {65535, true, false}, {0, false, true}, {1, false, false}};
    for (const auto& c : cases) {
        // Starts as non-null, so the null expected for size 0 must have been stored by GetBlock.
        void* p = reinterpret_cast<void*>(1);
        if (c.runError) {
            try {
                GetBlock(p, c.size);
                ADD_FAILURE() << c.size;
            } catch (const RunTimeError& e) {
                EXPECT_EQ(e.code(), 203);
            }
            continue;
        }
        EXPECT_TRUE(GetBlock(p, c.size)) << c.size;
        EXPECT_EQ(p == nullptr, c.null) << c.size;
        FreeBlock(p, c.size);
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(LargestBlock(), 65520);
    char buf[10];
    EXPECT_EQ(PointerAt(buf, 7), buf + 7);
}

TEST_F(Heap, ReleaseOfTheLatestMarkFreesExactlyTheBlocksSinceIt) {
    void* before = TrackedAlloc(4);
    std::int32_t mark = 0;
    MarkHeap(mark);
    EXPECT_EQ(mark, 1);
    TrackedAlloc(4);
    void* freedEarly = TrackedAlloc(4);
    TrackedAlloc(4);
    // Leaves a gap among the marked blocks, which the release must cope with. Only the block
    // allocated before the mark remains, hence the count of 1.
    TrackedFree(freedEarly);
    ReleaseHeap(mark);
    EXPECT_EQ(TrackedBlockCount(), 1u);
    EXPECT_EQ(OpenMarkCount(), 0u);
    TrackedFree(before);
    EXPECT_EQ(DebugLines(), "");
}

TEST_F(Heap, ReleaseCases) {
    // Mark taken with no block at all: releasing it frees every block.
    std::int32_t m1 = 0, m2 = 0, zero = 0;
    MarkHeap(m1);
    TrackedAlloc(1);
    MarkHeap(m2);
    TrackedAlloc(1);
    EXPECT_EQ(m2, 2);

    ReleaseHeap(zero);  // nothing changes
    EXPECT_EQ(TrackedBlockCount(), 2u);
    EXPECT_EQ(OpenMarkCount(), 2u);

    // Releasing the older mark also closes the newer one. Both blocks go, and the log records the
    // unusual order.
    ReleaseHeap(m1);  // older mark while the newer is open
    EXPECT_EQ(TrackedBlockCount(), 0u);
    EXPECT_EQ(OpenMarkCount(), 0u);
    EXPECT_EQ(DebugLines(), "nil release 0\nrelease out of sequence 1\n");

    struct Case {
        // No mark is open by now, so even 1 and 2, valid earlier, are refused. The first number in
        // the message is the mark less one: 2 gives 1 and -3 gives -4.
        std::int32_t mark;
        const char* message;
    } bad[] = {{2, "bad release 1/0"}, {-3, "bad release -4/0"}, {1, "bad release 0/0"}};
    for (const auto& c : bad) {
        std::int32_t m = c.mark;
        try {
            ReleaseHeap(m);
            ADD_FAILURE() << c.mark;
        } catch (const HeapError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(Heap, DebugLinesNeverReachTheTerminal) {
    std::int32_t zero = 0;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ReleaseHeap(zero);  // to the log file only
    // The change must take effect at once: the file still holds a single line after the second
    // release.
    unsetenv("VATCONV_DEBUG_LOG");
    ReleaseHeap(zero);  // nowhere
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(DebugLines(), "nil release 0\n");
}

}  // namespace
}  // namespace vc
