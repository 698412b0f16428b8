/*
 * Drives LogEvent against its file on disk and checks the raw bytes. The file is a header record,
 * holding the number of the last record written and a wrapped mark, followed by a ring of entries
 * of equal size. A test has to call SwitchLogOn first, since LogEvent writes nothing before that.
 * The last test forks several processes to show that finding the next record and writing it act as
 * one step between workstations.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "console/state.h"
#include "core/bytes.h"
#include "shell/event_log.h"
#include "shell/sh_fixture.h"
#include "shell/shell_state.h"

namespace vc::shell {
namespace {

// Helpers that decode the log. The header is record 0, so entry n starts at n * kLogRecordSize and
// the first entry is record 1.
class EventLogTest : public test::ShellFixture {
protected:
    std::string LogPath() const { return SysPath("VORNEKAS.ERR"); }
    std::vector<std::uint8_t> Log() const { return ReadHostFile(LogPath()); }
    static std::uint16_t Last(const std::vector<std::uint8_t>& log) { return GetU16(log.data(), 6); }
    static std::uint16_t Wrapped(const std::vector<std::uint8_t>& log) { return GetU16(log.data(), 8); }
    // The view points into the bytes of log, so the vector must outlive it.
    static std::string_view Text(const std::vector<std::uint8_t>& log, int record) {
        return GetPStr(log.data() + record * kLogRecordSize, 34, kLogTextLength);
    }
};

TEST_F(EventLogTest, NothingIsWrittenWhileTheLogIsSwitchedOff) {
    LogEvent("x", 9999, 40);
    EXPECT_FALSE(HostExists(LogPath()));
}

TEST_F(EventLogTest, FirstEntryCreatesTheLogAndLaterOnesFollow) {
    SwitchLogOn();
    console::Sys().SetAccessLevel(3);
    Shell().operatorNames[3] = "NIKOS";
    // The text field holds 57 characters, so 70 are cut to 57.
    LogEvent(std::string(70, 'z'), 9999, 40);
    LogEvent("second", 9999, 41);
    const auto log = Log();
    ASSERT_EQ(log.size(), 3 * kLogRecordSize);
    EXPECT_EQ(Last(log), 2);
    EXPECT_EQ(Wrapped(log), 0);
    for (std::size_t i = 0; i < kLogRecordSize; ++i) {
        // Byte 6 is the low byte of the last record number, here 2. The rest of the header, byte 7
        // included, has to be zero.
        if (i != 6) {
            ASSERT_EQ(log[i], 0) << "header byte " << i;
        }
    }
    EXPECT_EQ(Text(log, 1), std::string(57, 'z'));
    EXPECT_EQ(Text(log, 2), "second");
    // The access level is what the entry stores as the operator number, and it also picks the name
    // from operatorNames.
    EXPECT_EQ(GetI16(log.data() + kLogRecordSize, 8), 3);
    EXPECT_EQ(GetPStr(log.data() + kLogRecordSize, 92, 7), "NIKOS");
    EXPECT_EQ(GetPStr(log.data() + kLogRecordSize, 14, 3), "KVT");
    EXPECT_EQ(GetI32(log.data() + 2 * kLogRecordSize, 30), 41);
}

TEST_F(EventLogTest, ServiceOperatorIsRecordedAsVorn) {
    SwitchLogOn();
    Shell().loggedIn = true;
    // Negative levels belong to service operators. They have no place in operatorNames, so a fixed
    // name is stored.
    console::Sys().SetAccessLevel(-2);
    LogEvent("service", 9999, 40);
    const auto log = Log();
    EXPECT_EQ(GetI16(log.data() + kLogRecordSize, 8), -2);
    EXPECT_EQ(GetPStr(log.data() + kLogRecordSize, 92, 7), "VORN");
}

TEST_F(EventLogTest, AfterTheLastRecordTheRingStartsAgainAndIsMarkedWrapped) {
    SwitchLogOn();
    std::vector<std::uint8_t> full((kLogRingSize + 1) * kLogRecordSize, 0);
    // A full ring: the last record written is the highest one, so the next entry must go to record
    // 1.
    PutU16(full.data(), 6, kLogRingSize);
    // Marks record 2 to show that the wrap replaces record 1 alone and leaves the other old
    // entries.
    PutPStr(full.data() + 2 * kLogRecordSize, 34, kLogTextLength, "old two");
    WriteHostFile(LogPath(), full.data(), full.size());
    LogEvent("new one", 9999, 40);
    const auto log = Log();
    ASSERT_EQ(log.size(), full.size());
    EXPECT_EQ(Last(log), 1);
    EXPECT_EQ(Wrapped(log), 1);
    EXPECT_EQ(Text(log, 1), "new one");
    EXPECT_EQ(Text(log, 2), "old two");
}

TEST_F(EventLogTest, ConcurrentAppendsFromSeveralWorkstationsNeverInterleave) {
    SwitchLogOn();
    // 6 stations with 40 entries each give 240 entries, and 241 records with the header.
    constexpr int kStations = 6, kEach = 40;
    std::vector<pid_t> children;
    for (int w = 1; w <= kStations; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child inherits the switched-on log and takes its own workstation number. It ends
        // with _exit so that it does not run on into the parent's checks.
        if (pid == 0) {
            BeWorkstation(w);
            for (int k = 0; k < kEach; ++k)
                LogEvent("ws " + std::to_string(w) + " entry " + std::to_string(k), 9999, k);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    // All children must have ended before the log is read; one that crashed or failed is caught
    // here.
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto log = Log();
    ASSERT_EQ(log.size(), (kStations * kEach + 1) * kLogRecordSize);
    EXPECT_EQ(Last(log), kStations * kEach);
    EXPECT_EQ(Wrapped(log), 0);
    std::map<int, int> next;  // per workstation, the entry expected next
    for (int r = 1; r <= kStations * kEach; ++r) {
        const std::uint8_t* e = log.data() + r * kLogRecordSize;
        const int w = GetI16(e, 6);
        const int k = GetI32(e, 30);
        // Text, workstation and number come from one call. If two writers shared a record, they
        // would no longer agree.
        ASSERT_EQ(Text(log, r), "ws " + std::to_string(w) + " entry " + std::to_string(k)) << "record " << r;
        // Stations may alternate in any way, but the entries of one station must stay in the order
        // it wrote them.
        ASSERT_EQ(k, next[w]++) << "record " << r;
    }
    for (int w = 1; w <= kStations; ++w) EXPECT_EQ(next[w], kEach);
}

}  // namespace
}  // namespace vc::shell
