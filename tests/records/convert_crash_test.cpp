// Record-size conversion cut short by a killed process or stopped by a full
// disk: the file is never left torn.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "core/cp737.h"
#include "records/file_check.h"
#include "records/file_create.h"
#include "records_support.h"

namespace vc::records::testing {
namespace {

constexpr auto kItemFileName = "Αρχείο Ειδών"_cp;
constexpr auto kFatalWords = "σοβαρό σφάλμα "_cp;

namespace fs = std::filesystem;

// A missing file gives an empty string, which then fails the comparison with the expected
// contents.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller goes on.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Blocks until the child has ended, so its files no longer change once this returns. Death by a
// signal gives 128 plus its number, for example 137 for SIGKILL, which keeps it apart from the
// exit codes expected here.
int ExitCode(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr std::uint16_t kOldSize = 100, kNewSize = 130;

class ConvertCrashTest : public RecordsTest {
protected:
    // 2 000 records of 100 bytes in use out of 3 000.
    void SetUp() override {
        RecordsTest::SetUp();
        base = Path("ITEMS");
        CreateDataFile(base, kOldSize, 3000);
        UfHandle h = 0;
        UfDescriptor d;
        UfOpen(h, d, records::OpenMode::kExclusive, base, 0);
        for (int i = 1; i <= 2000; ++i) {
            std::uint8_t rec[kOldSize];
            // Neighbouring records get different bytes, so a shifted or swapped record shows in
            // the comparison: record 1 begins 8, 9, 10 and record 2 begins 15, 16, 17.
            for (int j = 0; j < kOldSize; ++j) rec[j] = static_cast<std::uint8_t>(i * 7 + j + 1);
            std::int32_t n = 0;
            UfAddRec(h, d, n, rec, sizeof rec);
        }
        UfClose(h, d);
        original = FileText(base + ".DAT");
    }

    // The conversion in a child; gives its pid. Its exit code is UfStatus
    // when exactly the failure warning was shown or nothing at all.
    template <class Before>
    pid_t ConvertInChild(Before before) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        // Runs in the child only, so limits and signal settings made here do not touch the test
        // process.
        before();
        ConvertRecordSize(base, kItemFileName, kNewSize);
        // Exit code 1 stands for warnings that do not match the status: some on success, or
        // anything but a single fitting one on failure. Statuses up to 255 survive as an exit
        // code, which covers the 252 expected below. The child leaves through _exit so that the
        // exit handlers inherited from the test program do not run in it.
        const bool warned = log.warnings.size() == 1 &&
                            log.warnings[0].find(kFatalWords.str() + std::to_string(UfStatus())) != std::string::npos;
        ::_exit(UfStatus() == 0 ? (log.warnings.empty() ? 0 : 1) : (warned ? UfStatus() : 1));
    }

    std::string base, original;
};

TEST_F(ConvertCrashTest, KilledAtAnyPointLeavesTheFileWholeAndTheNextRunEndsIt) {
    // One run to the end gives the converted file and the time it takes.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ExitCode(ConvertInChild([] {})), 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const std::string converted = FileText(base + ".DAT");
    // One record size more than the 3000 records the file was created for: 3001 times 130 is
    // 390130 bytes.
    ASSERT_EQ(converted.size(), 3001u * kNewSize);

    std::mt19937 random(20261222);
    // Delays reach past the measured time, so kills can fall before, during and after the
    // conversion. For a run of 2000 microseconds they lie between 0 and 3200.
    std::uniform_int_distribution<std::int64_t> delay(0, took.count() * 3 / 2 + 200);
    for (int run = 0; run < 40; ++run) {
        const std::string at = "run " + std::to_string(run);
        WriteText(base + ".DAT", original);
        const pid_t pid = ConvertInChild([] {});
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        // The code is ignored because the child may have finished before the signal. The wait is
        // still needed, so that the file is read only when nobody is writing to it.
        ExitCode(pid);

        const std::string left = FileText(base + ".DAT");
        // While a backup exists the data file may be half converted, so the backup must be the
        // complete original. Without one, the data file itself must be entirely old or entirely
        // new.
        if (fs::exists(ConversionBackupName(base)))
            ASSERT_EQ(FileText(ConversionBackupName(base)), original) << at;
        else
            ASSERT_TRUE(left == original || left == converted) << at;

        // Runs in the test process without interruption and must reach the same result from each
        // state a kill can leave, including a file that is already converted.
        ConvertRecordSize(base, "Αρχείο Ειδών"_cp, kNewSize);
        ASSERT_EQ(UfStatus(), 0) << at;
        ASSERT_EQ(FileText(base + ".DAT"), converted) << at;
        EXPECT_FALSE(fs::exists(ConversionBackupName(base))) << at;
        EXPECT_FALSE(fs::exists(ConversionCopyName(base))) << at;
        EXPECT_TRUE(CheckRecordFile(base, 0).empty()) << at;
        EXPECT_TRUE(log.warnings.empty()) << at;
    }
}

TEST_F(ConvertCrashTest, FullDiskFailsWithTheWarningAndKeepsTheFile) {
    const struct {
        const char* what;
        // Half the original size cannot hold the backup. The original size plus 4096 lets the
        // backup through but not the larger converted file.
        rlim_t limit;
        int status;
    } cases[] = {
        {"no room for the backup", original.size() / 2, 23},
        {"no room to grow", original.size() + 4096, 252},
    };
    for (const auto& c : cases) {
        // A file size limit plays the part of the full disk. SIGXFSZ has to be ignored, because by
        // default it would kill the child; ignored, it lets the write fail with an error that the
        // conversion can report.
        const pid_t pid = ConvertInChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(ExitCode(pid), c.status) << c.what;
        // Also holds for the second case, where the backup fits and the failure comes later: the
        // old contents must be back and no helper file left.
        EXPECT_EQ(FileText(base + ".DAT"), original) << c.what;
        EXPECT_FALSE(fs::exists(ConversionBackupName(base))) << c.what;
        EXPECT_FALSE(fs::exists(ConversionCopyName(base))) << c.what;
        EXPECT_TRUE(CheckRecordFile(base, 0).empty()) << c.what;
    }
}

}  // namespace
}  // namespace vc::records::testing
