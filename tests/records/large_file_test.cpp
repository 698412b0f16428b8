// Data files as large as the format allows (sparse files made by the test):
// records at and past 2^31 are read and written, and their locks, past the
// reach of the suite's 32-bit lock offsets, still exclude another process.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/bytes.h"
#include "records/file_create.h"
#include "records/index_sizing.h"
#include "records/records_support.h"

namespace vc::records::testing {
namespace {

namespace fs = std::filesystem;

class LargeFileTest : public RecordsTest {
protected:
    // A data file of record size r and capacity c whose records 1 to count
    // are in use (zeros, except what the test writes): made small, then its
    // header and length set as a file of that capacity has them.
    std::string MakeSparse(const std::string& name, std::uint16_t r, std::int32_t c, std::int32_t count) {
        const std::string base = Path(name);
        CreateDataFile(base, r, 1);
        EXPECT_EQ(UfStatus(), kUfOk);
        std::fstream f(base + ".DAT", std::ios::in | std::ios::out | std::ios::binary);
        std::uint8_t head[8];
        PutI32(head, 0, count);
        PutI32(head, 4, c);
        f.write(reinterpret_cast<const char*>(head), sizeof head);
        f.close();
        fs::resize_file(base + ".DAT", (static_cast<std::uintmax_t>(c) + 1) * r);
        return base;
    }
};

// Bit i: offsets[i] is locked by someone else; 200 for any other error.
int ProbeLocks(const std::string& file, const std::vector<std::int64_t>& offsets) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        platform::FileHandle h = 0;
        if (platform::OsOpen(h, file, 0x42, false) != 0) ::_exit(200);
        int mask = 0;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const std::uint16_t e = platform::OsLockRegion(h, false, offsets[i], 1);
            if (e == 33)
                mask |= 1 << i;
            else if (e == 0)
                platform::OsLockRegion(h, true, offsets[i], 1);
            else
                ::_exit(200);
        }
        ::_exit(mask);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 201;
}

struct LargeCase {
    const char* what;
    std::uint16_t r;
    std::int32_t capacity;
};

// The item record size at the capacity found refused; the largest record
// size at the format's limit, whose last record ends past 2^31 and whose
// lock base lies past it.
const LargeCase kLarge[] = {
    {"items of 2240 bytes, capacity 600 000", 2240, 600000},
    {"records of 65 535 bytes, capacity 32 768", 65535, 32768},
};

TEST_F(LargeFileTest, LegalFilesOpenAndTheirRecordsAndLocksWork) {
    for (const LargeCase& c : kLarge) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(static_cast<std::int64_t>(c.capacity) * c.r, kMaxDataBytes);
        UseWorkstation(1);
        log = {};
        ResetRecords();
        Records().ui.notice = [this](std::string_view t) { log.notices.emplace_back(t); };
        Records().ui.warning = [this](std::string_view t) { log.warnings.emplace_back(t); };
        Records().ui.fatal = [](std::string_view t, int point) { throw FatalSeen{std::string(t), point}; };
        const std::string base = MakeSparse("L" + std::to_string(c.r), c.r, c.capacity, c.capacity - 1);
        UfHandle h = 0;
        UfDescriptor d;
        UfReset(h, d);
        try {
            UfOpen(h, d, records::OpenMode::kShared, base, 0);
            ASSERT_EQ(UfStatus(), kUfOk);
            EXPECT_TRUE(log.warnings.empty()) << log.warnings[0];
            ASSERT_EQ(log.notices.size(), 1u);
            EXPECT_NE(log.notices[0].find("L" + std::to_string(c.r) + ".DAT"), std::string::npos);
            std::vector<std::uint8_t> rec(c.r, 'x'), back(c.r, 0);
            rec[c.r - 1] = 'E';
            std::int32_t n = 0;
            UfAddRec(h, d, n, rec.data(), rec.size());  // the last record of the file
            ASSERT_EQ(UfStatus(), kUfOk);
            EXPECT_EQ(n, c.capacity);
            UfReadRec(h, d, n, back.data(), back.size(), true);
            ASSERT_EQ(UfStatus(), kUfOk);
            EXPECT_EQ(back, rec);
            const std::int64_t L = LockBase(c.capacity, c.r), lockN = L + static_cast<std::int64_t>(n) * c.r;
            EXPECT_GT(lockN, INT32_MAX);
            const std::string file = base + ".DAT";
            EXPECT_EQ(ProbeLocks(file, {L, L + 1, lockN - 1, lockN, lockN + 1}), 1 << 3);
            UfWriteRec(h, d, n, rec.data(), rec.size(), true);
            UfLockUpdate(h, d, true);
            EXPECT_EQ(ProbeLocks(file, {L, L + 1, lockN}), 1 << 0);
            UfLockUpdate(h, d, false);
            EXPECT_EQ(ProbeLocks(file, {L, L + 1, lockN}), 0);
            UfClose(h, d);
            UfOpen(h, d, records::OpenMode::kShared, base, 0);  // said once per file in a run
            EXPECT_EQ(log.notices.size(), 1u);
            UfClose(h, d);
            UseWorkstation(-1);
            UfOpen(h, d, records::OpenMode::kExclusive, base, 0);  // exclusive, as the conversion opens it
            ASSERT_EQ(UfStatus(), kUfOk);
            UfReadRec(h, d, n, back.data(), back.size(), false);
            EXPECT_EQ(back, rec);
        } catch (const FatalSeen& f) {
            ADD_FAILURE() << "fatal stop " << f.point << ": " << f.text;
        }
        UfClose(h, d);
        fs::remove(base + ".DAT");
    }
}

}  // namespace
}  // namespace vc::records::testing
