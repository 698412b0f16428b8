// Sharing modes between two opens of one file, in two processes and in one.
#include "platform/files.h"

#include <string>

#include "platform/files_fixture.h"

namespace vc::platform {
namespace {

using testing::FilesTest;
using testing::Holder;
using testing::InChild;

// What Windows decides for a second open of a file while a first handle is
// open. Each row is a first open, as its mode word (share class in the high
// digit, access in the low one: 0 read, 1 write, 2 read and write). Each
// column is a second open, in the order: share class 0 to 4, and within
// each class read, write, read and write. 'o' opens, 'x' fails with 32.
const struct {
    std::uint16_t first;
    const char* second;
} kSharingMatrix[] = {
    {0x00, "ooo xxx ooo xxx ooo"},  // compatibility shares read and write
    {0x01, "ooo xxx xxx ooo ooo"}, {0x02, "ooo xxx xxx xxx ooo"}, {0x10, "xxx xxx xxx xxx xxx"},  // exclusive
    {0x11, "xxx xxx xxx xxx xxx"}, {0x12, "xxx xxx xxx xxx xxx"}, {0x20, "oxx xxx oxx xxx oxx"},  // deny write
    {0x21, "oxx xxx xxx oxx oxx"}, {0x22, "oxx xxx xxx xxx oxx"}, {0x30, "xox xxx xox xxx xox"},  // deny read
    {0x31, "xox xxx xxx xox xox"}, {0x32, "xox xxx xxx xxx xox"}, {0x40, "ooo xxx ooo xxx ooo"},  // deny none
    {0x41, "ooo xxx xxx ooo ooo"}, {0x42, "ooo xxx xxx xxx ooo"},
};

std::uint16_t SecondMode(int column) { return static_cast<std::uint16_t>(((column / 3) << 4) | (column % 3)); }

char Expected(const char* row, int column) { return row[column + column / 3]; }

class Sharing : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        WriteHostFile("F.DAT", "data");
        path_ = P("F.DAT");
    }
    std::string path_;
};

TEST_F(Sharing, MatrixBetweenTwoProcesses) {
    for (const auto& row : kSharingMatrix) {
        FileHandle first = 0;
        ASSERT_EQ(OsOpen(first, path_, row.first, false), 0) << std::hex << row.first;
        for (int col = 0; col < 15; ++col) {
            const std::uint16_t mode = SecondMode(col);
            const int got = InChild([&] {
                FileHandle second = 0;
                return static_cast<int>(OsOpen(second, path_, mode, false));
            });
            EXPECT_EQ(got, Expected(row.second, col) == 'o' ? 0 : 32)
                << std::hex << "first 0x" << row.first << " second 0x" << mode;
        }
        EXPECT_EQ(OsClose(first), 0);
    }
}

TEST_F(Sharing, MatrixBetweenTwoHandlesOfOneProcess) {
    for (const auto& row : kSharingMatrix) {
        for (int col = 0; col < 15; ++col) {
            const std::uint16_t mode = SecondMode(col);
            FileHandle first = 0, second = 0;
            ASSERT_EQ(OsOpen(first, path_, row.first, false), 0);
            const std::uint16_t err = OsOpen(second, path_, mode, false);
            EXPECT_EQ(err, Expected(row.second, col) == 'o' ? 0 : 32)
                << std::hex << "first 0x" << row.first << " second 0x" << mode;
            EXPECT_EQ(second != 0, err == 0);
            OsClose(second);
            OsClose(first);
        }
    }
    EXPECT_EQ(OpenHandleCount(), 0);
}

TEST_F(Sharing, ClosingTheLastConflictingHandleFreesTheFile) {
    FileHandle a = 0, b = 0, c = 0;
    ASSERT_EQ(OsOpen(a, path_, kShareDenyNone | kAccessReadWrite, false), 0);
    ASSERT_EQ(OsOpen(b, path_, kShareDenyNone | kAccessRead, false), 0);
    EXPECT_EQ(OsOpen(c, path_, kShareExclusive | kAccessRead, false), 32);
    EXPECT_EQ(c, 0);
    OsClose(a);
    EXPECT_EQ(OsOpen(c, path_, kShareExclusive | kAccessRead, false), 32);
    OsClose(b);
    EXPECT_EQ(OsOpen(c, path_, kShareExclusive | kAccessRead, false), 0);
    EXPECT_EQ(InChild([&] {
                  FileHandle d = 0;
                  return static_cast<int>(OsOpen(d, path_, kShareDenyNone | kAccessRead, false));
              }),
              32);
}

TEST_F(Sharing, CreateOverAFileHeldElsewhereFailsWithoutTruncating) {
    Holder holder([&] {
        FileHandle h = 0;
        return static_cast<int>(OsOpen(h, path_, kShareDenyNone | kAccessRead, false));
    });
    ASSERT_EQ(holder.result(), 0);
    FileHandle h = 0;
    EXPECT_EQ(OsOpen(h, path_, kShareDenyNone, true), 32);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(ReadHostFile("F.DAT"), "data");
    holder.Finish();
    EXPECT_EQ(OsOpen(h, path_, kShareDenyNone, true), 0);
    EXPECT_EQ(ReadHostFile("F.DAT"), "");
    // A created file is held without sharing until it is closed.
    EXPECT_EQ(InChild([&] {
                  FileHandle other = 0;
                  return static_cast<int>(OsOpen(other, path_, kShareDenyNone | kAccessRead, false));
              }),
              32);
}

TEST_F(Sharing, DeleteAndRenameRefusedWhileAnotherProcessHoldsTheFile) {
    Holder holder(
        [&] {
            static FileHandle h = 0;
            return static_cast<int>(OsOpen(h, path_, kShareDenyNone | kAccessRead, false));
        },
        [] { ResetPlatform(); });
    ASSERT_EQ(holder.result(), 0);
    EXPECT_EQ(OsDelete(path_), 32);
    EXPECT_EQ(OsRename(path_, P("G.DAT")), 32);
    EXPECT_TRUE(HostExists("F.DAT"));
    EXPECT_FALSE(HostExists("G.DAT"));
    holder.Step();  // the other process closes its handle
    EXPECT_EQ(OsRename(path_, P("G.DAT")), 0);
    EXPECT_EQ(OsDelete(P("G.DAT")), 0);
    EXPECT_FALSE(HostExists("G.DAT"));
}

TEST_F(Sharing, DeleteAndRenameRefusedWhileAHandleOfThisProcessHoldsTheFile) {
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, path_, kShareDenyNone | kAccessReadWrite, false), 0);
    EXPECT_EQ(OsDelete(path_), 32);
    EXPECT_EQ(OsRename(path_, P("G.DAT")), 32);
    OsClose(h);
    EXPECT_EQ(OsDelete(path_), 0);
}

}  // namespace
}  // namespace vc::platform
