// The lock area beyond the end of record files, seen from another process:
// while this process holds a lock, a child opens the file on its own handle
// and tries single bytes around the expected offsets.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "records/file_create.h"
#include "records/records_support.h"
#include "records/uf_index.h"

namespace vc::records::testing {
namespace {

// Bit i of the result: byte offsets[i] is locked by someone else (33).
// 200: the child met another error.
int ProbeFromOtherProcess(const std::string& file, const std::vector<std::int64_t>& offsets) {
    // The child probes through a handle of its own and reports only through its exit status. It
    // leaves by _exit, so it runs neither the test framework's cleanup nor the parent's exit
    // handlers.
    const pid_t pid = ::fork();
    if (pid == 0) {
        platform::FileHandle h = 0;
        if (platform::OsOpen(h, file, 0x42, false) != 0) ::_exit(200);
        int mask = 0;
        // An exit status keeps eight bits, so at most eight offsets can be reported.
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const std::uint16_t e = platform::OsLockRegion(h, false, static_cast<std::int32_t>(offsets[i]), 1);
            if (e == 33)
                mask |= 1 << i;
            else if (e == 0)
                platform::OsLockRegion(h, true, static_cast<std::int32_t>(offsets[i]), 1);
            else
                ::_exit(200);
        }
        ::_exit(mask);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 201 stands for a child ended by a signal. The masks expected by the tests are 0, 2, 4 and
    // 32, so neither 200 nor 201 can pass for one of them.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 201;
}

// What the parent holds while the child probes. Record5Released takes the record lock and gives it
// up again through the write.
enum class Hold { Update, Access, Record5, Record5Released, Nothing };

struct LockCase {
    const char* name;
    bool index;         // an index file (K, N) or a data file (R, C)
    int a, b;           // R and C, or K and N
    // For R 84 and C 2000 this is 84 × 2000 + 1 024 000 = 1 192 000. An index with K 16 and N 1000
    // has P 96 and M 23, giving 96 × 5904 + 1 024 000 = 1 590 784.
    std::int64_t base;  // lock base worked out by hand
    // Distance between neighbouring record locks of a data file: record n is locked at base + n ×
    // w. For K 16 and M 23 it is 16 + 256 × 23 = 5904.
    std::int64_t w;     // record size, or K + 256 × M
    Hold hold;
    bool multiUser;
};

// Data: L = C × R + 1 024 000. Index: L = P × (K + 256 × M) + 1 024 000.
const LockCase kCases[] = {
    {"data update", false, 84, 2000, 1192000, 84, Hold::Update, true},
    {"data access", false, 84, 2000, 1192000, 84, Hold::Access, true},
    {"data record 5", false, 84, 2000, 1192000, 84, Hold::Record5, true},
    {"data record 5 released by the write", false, 84, 2000, 1192000, 84, Hold::Record5Released, true},
    {"small data record 5", false, 100, 10, 1025000, 100, Hold::Record5, true},
    {"data at open", false, 100, 10, 1025000, 100, Hold::Nothing, true},
    {"single-user record 5", false, 84, 2000, 1192000, 84, Hold::Record5, false},
    {"single-user update", false, 84, 2000, 1192000, 84, Hold::Update, false},
    {"index K16 N1000 update", true, 16, 1000, 1590784, 5904, Hold::Update, true},
    {"index K16 N1000 access", true, 16, 1000, 1590784, 5904, Hold::Access, true},
    {"index K4 N2000 update", true, 4, 2000, 2117400, 15620, Hold::Update, true},
    {"index K4 N2000 access", true, 4, 2000, 2117400, 15620, Hold::Access, true},
};

class LockAreaTest : public RecordsTest {};

// Probes three times per case: with the lock held, after its release, and after the close. The
// second probe tells locks that end with the operation from the record lock, which stays.
TEST_F(LockAreaTest, EachLockIsOneByteAtItsOffset) {
    int n = 0;
    for (const LockCase& c : kCases) {
        SCOPED_TRACE(c.name);
        UseWorkstation(c.multiUser ? 1 : -1);
        // A new name per case (L0, L1 and so on) gives it fresh files.
        const std::string base = Path('L' + std::to_string(n++));
        std::string file;
        if (c.index) {
            CreateIndexFile(base, 1, c.a, 1, c.b);
            file = base + ".IN1";
        } else {
            CreateDataFile(base, static_cast<std::uint16_t>(c.a), c.b);
            file = base + ".DAT";
        }
        ASSERT_EQ(UfStatus(), 0);
        UfHandle h = 0;
        UfDescriptor d;
        UfReset(h, d);
        UfOpen(h, d, records::OpenMode::kShared, base, c.index ? 1 : 0);
        ASSERT_EQ(UfStatus(), 0);
        // Record 5 has to exist before the record cases can read it with a lock.
        if (!c.index) {
            std::vector<std::uint8_t> rec(static_cast<std::size_t>(c.a), 'R');
            for (int i = 1; i <= 5; ++i) {
                std::int32_t got = 0;
                UfAddRec(h, d, got, rec.data(), rec.size());
            }
        }
        const std::int64_t L = c.base, rec5 = c.base + 5 * c.w;
        // The position in this list is the bit in the mask: bit 1 is the update lock at L, bit 2
        // the access lock at L + 1, bit 5 the lock of record 5. For R 84 and C 2000 that last one
        // is 1 192 000 + 420 = 1 192 420. The neighbours show that a lock covers one byte only,
        // and byte 24 that the header itself stays unlocked.
        const std::vector<std::int64_t> probes = {L - 1, L, L + 1, L + 2, rec5 - 1, rec5, rec5 + 1, 24};
        int expected = 0;
        std::vector<std::uint8_t> buf(c.index ? 0 : static_cast<std::size_t>(c.a));
        switch (c.hold) {
            case Hold::Update:
                UfLockUpdate(h, d, true);
                // A single-user workstation takes no lock in the file, so nothing shows up in the
                // probe.
                expected = c.multiUser ? 1 << 1 : 0;
                break;
            case Hold::Access:
                UfTakeLocks(h, d, false, true);
                // The access cases in the table are multi-user ones, so the expected mask needs no
                // single-user branch.
                expected = 1 << 2;
                break;
            case Hold::Record5:
                UfReadRec(h, d, 5, buf.data(), buf.size(), true);
                ASSERT_EQ(UfStatus(), 0);
                expected = c.multiUser ? 1 << 5 : 0;
                break;
            case Hold::Record5Released:
                UfReadRec(h, d, 5, buf.data(), buf.size(), true);
                // The last argument makes the write give up the record lock that the read took.
                UfWriteRec(h, d, 5, buf.data(), buf.size(), true);
                expected = 0;
                break;
            case Hold::Nothing:
                expected = 0;
                break;
        }
        EXPECT_EQ(ProbeFromOtherProcess(file, probes), expected);
        if (c.hold == Hold::Update) UfLockUpdate(h, d, false);
        if (c.hold == Hold::Access) UfReleaseLocks(h, d, false, true);
        // Giving up the update or access lock is done by now, but a record lock taken by a read
        // lasts until a write with release or the close. Only Record5 in multi-user mode still
        // shows bit 5.
        EXPECT_EQ(ProbeFromOtherProcess(file, probes), c.hold == Hold::Record5 && c.multiUser ? 1 << 5 : 0);
        UfClose(h, d);
        EXPECT_EQ(ProbeFromOtherProcess(file, probes), 0);
    }
}

// A second workstation asking the record lock of a record being edited gets
// 253 at once and the lock after the first one's write with release.
TEST_F(LockAreaTest, RecordLockRefusedThenGrantedAcrossProcesses) {
    UseWorkstation(1);
    const std::string base = Path("EDIT");
    CreateDataFile(base, 84, 2000);
    UfHandle h = 0;
    UfDescriptor d;
    UfReset(h, d);
    UfOpen(h, d, records::OpenMode::kShared, base, 0);
    std::uint8_t rec[84];
    std::memset(rec, 'E', sizeof rec);
    std::int32_t n = 0;
    for (int i = 0; i < 5; ++i) UfAddRec(h, d, n, rec, sizeof rec);
    // The parent now holds record 5 and keeps it until its write below.
    UfReadRec(h, d, 5, rec, sizeof rec, true);
    ASSERT_EQ(UfStatus(), 0);
    auto other = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The fork copied the parent's records state, so the child resets it and takes its own
            // workstation number before opening the file.
            ResetRecords();
            UseWorkstation(2);
            UfHandle h2 = 0;
            UfDescriptor d2;
            UfReset(h2, d2);
            UfOpen(h2, d2, records::OpenMode::kShared, base, 0);
            std::uint8_t r[84];
            UfReadRec(h2, d2, 5, r, sizeof r, true);
            ::_exit(UfStatus() == 253 ? 53 : UfStatus() == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // 53 means refused with 253, 0 means the lock was granted, 1 any other status, and 201
        // that the child did not exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 201;
    };
    EXPECT_EQ(other(), 53);
    UfWriteRec(h, d, 5, rec, sizeof rec, true);
    // The same request now succeeds. The second child ends without a close, and its lock goes with
    // its process.
    EXPECT_EQ(other(), 0);
    UfClose(h, d);
}

}  // namespace
}  // namespace vc::records::testing

namespace vc::records::testing {
namespace {

// Runs op in a second workstation; true when it finished within 2 s (well
// before the 5 s wait box), false when it was still waiting for a lock (it is
// then stopped).
bool FinishesFromOtherWorkstation(const std::function<void()>& op) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ResetRecords();
        UseWorkstation(2);
        op();
        ::_exit(0);
    }
    // A steady clock keeps the limit at 2 s even when the system time is changed meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        // With WNOHANG the call returns 0 while the child runs and its pid once it has ended. Only
        // the ending counts here; the status of op is not passed on.
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    // The stopped child has been waited for, so it cannot hold or request a lock during the next
    // case.
    return false;
}

enum class Op { Read, ReadLocked, Add, Find, Insert, Open };

struct ProtocolCase {
    const char* name;
    bool holdUpdate;  // else the access lock
    Op op;
    // Expected answer of FinishesFromOtherWorkstation. Six cases expect false and run to the
    // limit, so the table takes about 12 s.
    bool finishes;
};

// The update lock lets others read and find but holds back changes and
// record locks; the access lock holds back every operation but the open's
// first header read.
const ProtocolCase kProtocol[] = {
    {"update held: read", true, Op::Read, true},          {"update held: read with lock", true, Op::ReadLocked, false},
    {"update held: add", true, Op::Add, false},           {"update held: key find", true, Op::Find, true},
    {"update held: key insert", true, Op::Insert, false}, {"update held: open", true, Op::Open, true},
    {"access held: read", false, Op::Read, false},        {"access held: key find", false, Op::Find, false},
    {"access held: open", false, Op::Open, false},
};

TEST_F(LockAreaTest, WhatEachLockHoldsBack) {
    UseWorkstation(1);
    const std::string base = Path("PROTO");
    CreateDataFile(base, 84, 50);
    CreateIndexFile(base, 1, 8, 1, 50);
    UfHandle dh = 0, ih = 0;
    UfDescriptor dd, id;
    UfReset(dh, dd);
    UfReset(ih, id);
    UfOpen(dh, dd, records::OpenMode::kShared, base, 0);
    UfOpen(ih, id, records::OpenMode::kShared, base, 1);
    std::uint8_t rec[84];
    std::memset(rec, 'P', sizeof rec);
    std::int32_t n = 0;
    // Record 1 and its key are there for the read and find cases. The cases that would change the
    // files are expected to wait and be stopped, so the same open files serve the whole table.
    UfAddKeyed(dh, dd, ih, id, n, rec, sizeof rec, true, "KEY00001");
    ASSERT_EQ(UfStatus(), 0);
    for (const ProtocolCase& c : kProtocol) {
        SCOPED_TRACE(c.name);
        // Find and Insert work on the index; the others, Open included, on the data file. Parent
        // and child must use the same file, or the lock would not stand in the way.
        const bool onIndex = c.op == Op::Find || c.op == Op::Insert;
        UfHandle& h = onIndex ? ih : dh;
        UfDescriptor& d = onIndex ? id : dd;
        // Exactly one of the two locks is taken, and the release after the check has to pass the
        // same pair.
        UfTakeLocks(h, d, c.holdUpdate, !c.holdUpdate);
        const bool done = FinishesFromOtherWorkstation([&] {
            UfHandle h2 = 0;
            UfDescriptor d2;
            UfReset(h2, d2);
            // The open comes first in each case. Under the access lock the child can already wait
            // here, while under the update lock the open passes and the operation below decides.
            UfOpen(h2, d2, records::OpenMode::kShared, base, onIndex ? 1 : 0);
            std::uint8_t r[84];
            std::int32_t got = 0;
            bool found = false;
            char key[9] = "KEY00001";
            switch (c.op) {
                case Op::Read:
                    UfReadRec(h2, d2, 1, r, sizeof r, false);
                    break;
                case Op::ReadLocked:
                    UfReadRec(h2, d2, 1, r, sizeof r, true);
                    break;
                case Op::Add:
                    UfAddRec(h2, d2, got, rec, sizeof rec);
                    break;
                case Op::Find:
                    UfFindKey(h2, d2, key, found, got);
                    break;
                case Op::Insert:
                    UfInsertKey(h2, d2, "KEY00002", 2, false);
                    break;
                // Nothing more to do, as the open above is what this case measures.
                case Op::Open:
                    break;
            }
        });
        EXPECT_EQ(done, c.finishes);
        UfReleaseLocks(h, d, c.holdUpdate, !c.holdUpdate);
    }
    UfClose(ih, id);
    UfClose(dh, dd);
}

}  // namespace
}  // namespace vc::records::testing
