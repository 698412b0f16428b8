// What the file layer's new files and directories let others do: in a
// directory of a group installation (2770, set-group-ID) everything follows
// the directory whatever the umask; elsewhere the umask decides, and files
// that hold keys are closed to others.
#include <grp.h>

#include "files_fixture.h"
#include "platform/file_modes.h"

namespace vc::platform::testing {
namespace {

// Makes files and directories through the file layer and compares the mode bits and group the host
// reports for them. SetUp builds G, a 02770 directory with a known group, under umask 077, so
// group access found on a new file there cannot come from the umask. The tests outside a group set
// a umask of their own first. Umask and working directory belong to the whole process, so they are
// put back before the next test.
class FileModes : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        startUmask_ = ::umask(077);  // a strict user: the group must still get what it needs
        ASSERT_EQ(::mkdir(P("G").c_str(), 0700), 0);
        // Root may give the directory to any group; anybody else to their own.
        groupId_ = ::geteuid() == 0 ? kOtherGroup : ::getegid();
        // An owner of -1 leaves the owner unchanged.
        ASSERT_EQ(::chown(P("G").c_str(), static_cast<uid_t>(-1), groupId_), 0);
        // mkdir obeys the umask of 077 and could not give the group any bits; chmod ignores it.
        ASSERT_EQ(::chmod(P("G").c_str(), 02770), 0);
    }
    void TearDown() override {
        ::umask(startUmask_);
        FilesTest::TearDown();
    }
    struct stat Stat(const std::string& name) const {
        struct stat st {};
        // A failed stat does not stop the test; the zeroed structure then reads as mode 0.
        EXPECT_EQ(::stat(P(name).c_str(), &st), 0) << name;
        return st;
    }
    // The mask drops the file type but keeps the set-group-ID bit, so 02770 can be compared.
    unsigned Mode(const std::string& name) const { return Stat(name).st_mode & 07777; }

    static constexpr gid_t kOtherGroup = 65534;
    mode_t startUmask_ = 022;
    gid_t groupId_ = 0;
};

TEST_F(FileModes, EverythingMadeInAGroupDirectoryFollowsIt) {
    ASSERT_TRUE(IsGroupDirectory(P("G")));
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, P("G/NEW.DAT"), kShareDenyNone + kAccessReadWrite, true), 0);
    OsClose(h);
    // Passed in as a directory and returned as the full path of the new file, whose name is cut
    // out below.
    std::string temp = P("G/");
    ASSERT_EQ(OsCreateTemp(h, temp), 0);
    OsClose(h);
    ASSERT_EQ(OsCreatePrivate(h, P("G/KEYS.SYS"), kAccessReadWrite), 0);
    OsClose(h);
    ASSERT_EQ(OsCopyFile(P("G/NEW.DAT"), P("G/COPY.DAT")), 0);
    // The trailing backslash is accepted, and the later call without it finds the same directory.
    ASSERT_EQ(OsCreateDirectory(P("G/001\\")), 0);
    ASSERT_EQ(OsOpen(h, P("G/001/INNER.DAT"), kAccessReadWrite, true), 0);
    OsClose(h);
    EXPECT_EQ(OsCreateDirectory(P("G/001")), kErrAlreadyExists);

    const std::string tempName = temp.substr(temp.find_last_of("\\/") + 1);
    for (const std::string& f :
         std::vector<std::string>{"G/NEW.DAT", "G/" + tempName, "G/KEYS.SYS", "G/COPY.DAT", "G/001/INNER.DAT"}) {
        // The umask of 077 alone would have left 0600.
        EXPECT_EQ(Mode(f), 0660u) << f;
        EXPECT_EQ(Stat(f).st_gid, groupId_) << f;
    }
    EXPECT_EQ(Mode("G/001"), 02770u);
    EXPECT_EQ(Stat("G/001").st_gid, groupId_);
    EXPECT_TRUE(IsGroupDirectory(P("G/001")));
}

TEST_F(FileModes, AFileOfAnotherGroupRewrittenByItsOwnerJoinsTheDirectorysGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another group needs root";
    WriteHostFile("G/OLD.DAT", "x");
    // Group 0 and mode 0644 make it a file that does not follow its directory, so the create over
    // it has something to change.
    ASSERT_EQ(::chown(P("G/OLD.DAT").c_str(), static_cast<uid_t>(-1), 0), 0);
    ASSERT_EQ(::chmod(P("G/OLD.DAT").c_str(), 0644), 0);
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, P("G/OLD.DAT"), kAccessReadWrite, true), 0);
    OsClose(h);
    EXPECT_EQ(Mode("G/OLD.DAT"), 0660u);
    EXPECT_EQ(Stat("G/OLD.DAT").st_gid, groupId_);
}

TEST_F(FileModes, OutsideAGroupTheUmaskDecidesAndKeyFilesAreClosed) {
    ::umask(022);
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, P("PLAIN.DAT"), kAccessReadWrite, true), 0);
    OsClose(h);
    // 0666 without the bits of 022 is 0644; for the directory below, 0777 becomes 0755.
    EXPECT_EQ(Mode("PLAIN.DAT"), 0644u);
    ASSERT_EQ(OsCreateDirectory(P("SUB")), 0);
    EXPECT_EQ(Mode("SUB"), 0755u);

    ASSERT_EQ(OsCreatePrivate(h, P("NEW.SYS"), kAccessReadWrite), 0);
    OsClose(h);
    // The umask of 022 would have allowed 0644, so the closed mode comes from OsCreatePrivate.
    EXPECT_EQ(Mode("NEW.SYS"), 0600u) << "a new key file is its owner's alone";
    WriteHostFile("OLD.SYS", "keys");
    ASSERT_EQ(::chmod(P("OLD.SYS").c_str(), 0664), 0);
    ASSERT_EQ(OsCreatePrivate(h, P("OLD.SYS"), kAccessReadWrite), 0);
    OsClose(h);
    EXPECT_EQ(Mode("OLD.SYS"), 0660u) << "a key file keeps the group it was given and loses the others";
    EXPECT_EQ(ReadHostFile("OLD.SYS"), "") << "created anew: truncated";

    ::chmod(P("G").c_str(), 02775);
    EXPECT_FALSE(IsGroupDirectory(P("G"))) << "a set-group-ID directory open to others is no group installation";
    ::chmod(P("G").c_str(), 0770);
    EXPECT_FALSE(IsGroupDirectory(P("G")));
}

TEST_F(FileModes, AProgramInAGroupInstallationMakesNothingOthersMayOpen) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ::umask(startUmask_);
    ASSERT_EQ(::chdir(P("G").c_str()), 0);
    // The umask in force now, startUmask_, is the one the second call has to bring back.
    FollowInstallationModes();
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t inGroup = ::umask(0);
    ::umask(inGroup);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    FollowInstallationModes();
    const mode_t outside = ::umask(0);
    ::umask(outside);
    ASSERT_EQ(::chdir(cwd), 0);
    // 007 takes away the bits for others and leaves the group's.
    EXPECT_EQ(inGroup, 007u);
    EXPECT_EQ(outside, startUmask_) << "outside a group installation the user's own umask comes back";
}

}  // namespace
}  // namespace vc::platform::testing
