// Copying, walking directories and the free space of a drive.
#include "platform/files.h"

#include <sys/mount.h>
#include <sys/resource.h>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/files_fixture.h"

namespace vc::platform {
namespace {

using testing::FilesTest;

// One directory serves the copies in turn, so each expectation builds on the files left by the one
// before. The handle count at the end covers the failed copy as well as the good ones.
TEST_F(FilesTest, CopyCases) {
    std::string big(100000, '\0');
    // The i / 251 term shifts the pattern as it goes, so neighbouring 256-byte blocks differ: byte
    // 0 is 0, while byte 256 is 1792 + 1, which is 1 modulo 256. A buffer written twice or in the
    // wrong place would then show up in the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
    WriteHostFile("BIG.DAT", big);  // several buffers and a short last one
    WriteHostFile("EMPTY.DAT", "");
    WriteHostFile("OLD.DAT", "previous");
    EXPECT_EQ(OsCopyFile(P("BIG.DAT"), P("BIG2.DAT")), 0);
    EXPECT_EQ(ReadHostFile("BIG2.DAT"), big);
    EXPECT_EQ(OsCopyFile(P("EMPTY.DAT"), P("EMPTY2.DAT")), 0);
    EXPECT_EQ(ReadHostFile("EMPTY2.DAT"), "");
    EXPECT_EQ(OsCopyFile(P("BIG.DAT"), P("OLD.DAT")), 0);  // replaces the old file
    EXPECT_EQ(ReadHostFile("OLD.DAT"), big);
    EXPECT_EQ(OsCopyFile(P("BIG.DAT"), P("NODIR/X.DAT")), 3);
    EXPECT_EQ(OpenHandleCount(), 0);
}

// A symbolic link planted where a temporary or copy file goes, or as the
// file to copy, is never followed: the file it points at is not written,
// read or truncated.
TEST_F(FilesTest, LinksAreNeverFollowedByNewFilesAndCopies) {
    WriteHostFile("TARGET", "precious");
    WriteHostFile("SRC.DAT", "source");
    ASSERT_EQ(::symlink(P("TARGET").c_str(), P("LINK").c_str()), 0);
    // GONE is never created. Following this link to write would create it, which is what the
    // HostExists check after each case looks for.
    ASSERT_EQ(::symlink(P("GONE").c_str(), P("DANGLING").c_str()), 0);
    ASSERT_EQ(::mkdir(P("DIR").c_str(), 0755), 0);
    struct Case {
        const char* what;
        std::function<std::uint16_t()> op;
        std::uint16_t error;
    } cases[] = {
        {"new over a link",
         [&] {
             FileHandle h = 0;
             return OsCreateNew(h, P("LINK"), 0);
         },
         kErrFileExists},
        {"new over a dangling link",
         [&] {
             FileHandle h = 0;
             return OsCreateNew(h, P("DANGLING"), 0);
         },
         kErrFileExists},
        {"new over a file",
         [&] {
             FileHandle h = 0;
             return OsCreateNew(h, P("SRC.DAT"), 0);
         },
         kErrFileExists},
        {"new over a directory",
         [&] {
             FileHandle h = 0;
             return OsCreateNew(h, P("DIR"), 0);
         },
         kErrFileExists},
        {"copy onto a link", [&] { return OsCopyFile(P("SRC.DAT"), P("LINK")); }, kErrLinkRefused},
        {"copy onto a dangling link", [&] { return OsCopyFile(P("SRC.DAT"), P("DANGLING")); }, kErrLinkRefused},
        {"copy of a link", [&] { return OsCopyFile(P("LINK"), P("OUT.DAT")); }, kErrLinkRefused},
        {"new copy onto a link", [&] { return OsCopyFileNew(P("SRC.DAT"), P("LINK")); }, kErrFileExists},
        {"new copy onto a file", [&] { return OsCopyFileNew(P("SRC.DAT"), P("TARGET")); }, kErrFileExists},
        {"open of a link, not followed",
         [&] {
             FileHandle h = 0;
             const std::uint16_t e = OsOpen(h, P("LINK"), kShareDenyNone | kAccessReadWrite | kOpenNoFollow, false);
             // The error is kept in e before this call, so the result of closing cannot replace
             // it. If the open wrongly succeeded, its handle would not linger into the next cases.
             OsClose(h);
             return e;
         },
         kErrLinkRefused},
    };
    // The cases share one directory, so the full state is checked after each one; the first damage
    // is then reported under the name of the case that did it.
    for (const Case& c : cases) {
        EXPECT_EQ(c.op(), c.error) << c.what;
        EXPECT_EQ(ReadHostFile("TARGET"), "precious") << c.what;
        EXPECT_FALSE(HostExists("GONE")) << c.what;
        EXPECT_FALSE(HostExists("OUT.DAT")) << c.what;
        EXPECT_EQ(OpenHandleCount(), 0) << c.what;
    }
    struct stat st;
    // lstat looks at the link itself where stat would follow it. This proves that no copy replaced
    // LINK with a regular file.
    EXPECT_TRUE(::lstat(P("LINK").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    // Where nothing is planted they work, and a link is still followed by a
    // plain open.
    FileHandle h = 0;
    ASSERT_EQ(OsCreateNew(h, P("NEW.TMP"), 0), 0);
    std::uint16_t n = 0;
    EXPECT_EQ(OsWrite(h, "x", 0, n, 1), 0);
    EXPECT_EQ(OsClose(h), 0);
    EXPECT_EQ(OsCopyFileNew(P("SRC.DAT"), P("COPY.DAT")), 0);
    // NEW.TMP exists by now as a regular file, so this is a replacement, which OsCopyFile allows
    // and OsCopyFileNew refuses with kErrFileExists.
    EXPECT_EQ(OsCopyFile(P("SRC.DAT"), P("NEW.TMP")), 0);
    EXPECT_EQ(ReadHostFile("COPY.DAT"), "source");
    EXPECT_EQ(ReadHostFile("NEW.TMP"), "source");
    ASSERT_EQ(OsOpen(h, P("LINK"), kShareDenyNone, false), 0);
    OsClose(h);
}

TEST_F(FilesTest, CopyOntoAFileHeldOpenLeavesItAlone) {
    WriteHostFile("SRC.DAT", "new");
    WriteHostFile("DST.DAT", "kept");
    FileHandle h = 0;
    // Even a handle that only reads and denies nothing to others must block the copy. It stays
    // open until both copies below have been tried.
    ASSERT_EQ(OsOpen(h, P("DST.DAT"), kShareDenyNone | kAccessRead, false), 0);
    EXPECT_EQ(OsCopyFile(P("SRC.DAT"), P("DST.DAT")), 32);
    EXPECT_EQ(ReadHostFile("DST.DAT"), "kept");
    // An unchanged "kept" also shows that the file was not truncated before the copy was refused.
    EXPECT_EQ(OsCopyFile(P("DST.DAT"), P("DST.DAT")), 32);  // onto itself
    EXPECT_EQ(ReadHostFile("DST.DAT"), "kept");
    OsClose(h);
}

// The source has 70000 bytes and the limit is 40000, so the copy can create the destination and
// write part of it before it fails. The limit is set in a child because it holds for the whole
// process.
TEST_F(FilesTest, CopyThatFailsHalfWayLeavesNoDestination) {
    WriteHostFile("SRC.DAT", std::string(70000, 's'));
    // The destination cannot grow beyond 40000 bytes in this process.
    const int err = testing::InChild([&] {
        // SIGXFSZ ends the process by default. With the signal ignored, the write that passes the
        // limit returns an error that OsCopyFile can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            40000, 40000
        };
        // 99 keeps a limit that could not be set apart from an error of the copy itself.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
        return static_cast<int>(OsCopyFile(P("SRC.DAT"), P("DST.DAT")));
    });
    EXPECT_EQ(err, 112);
    EXPECT_FALSE(HostExists("DST.DAT"));
}

// Fixture with a small tree three levels deep. B.DAT is a directory whose name matches *.DAT, the
// names mix upper and lower case, and the file sizes differ so that they can be checked in the
// results.
class Walk : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        for (const char* d : {"A", "A/DEEP", "A/DEEP/DEEPER", ".hidden", "B.DAT"}) ::mkdir(P(d).c_str(), 0755);
        WriteHostFile("ROOT.DAT", "12345");
        WriteHostFile("root.txt", "");
        WriteHostFile(".dotfile.dat", "");
        WriteHostFile("A/ONE.dat", "1");
        WriteHostFile("A/DEEP/TWO.DAT", "22");
        WriteHostFile("A/DEEP/DEEPER/THREE.DAT", "333");
        WriteHostFile(".hidden/SECRET.DAT", "");
        root_ = dir_ + "\\";
    }
    // Returns what the walk visited, in order, as the path below root_, a "/" for directories, and
    // the size: "A\DEEP\TWO.DAT:2" or "B.DAT/:0". A negative stopAfter sets no limit; completed,
    // if given, receives the result of OsWalkFiles.
    std::vector<std::string> Visit(const std::string& pattern, int depth, bool dirs, int stopAfter = -1,
                                   bool* completed = nullptr) {
        std::vector<std::string> seen;
        const bool done =
            OsWalkFiles(root_ + pattern, depth, dirs,
                        [&](std::string_view dir, std::string_view name, std::int32_t size, bool isDir) {
                            // The directory arrives with root_ in front and a backslash at the
                            // end, so cutting root_ off leaves "" for the top level and "A\" for
                            // A. substr throws if dir is shorter than root_.
                            std::string rel(dir.substr(root_.size()));
                            seen.push_back(rel + std::string(name) + (isDir ? "/" : "") + ":" + std::to_string(size));
                            // True lets the walk go on. With stopAfter 3, the third entry gives 3
                            // < 3, which is false, and ends it.
                            return stopAfter < 0 || static_cast<int>(seen.size()) < stopAfter;
                        });
        if (completed) *completed = done;
        return seen;
    }
    std::string root_;
};

// Vectors compare in order, so the cases also fix the sequence: a directory's own matches come
// before those of its subdirectories. Patterns ignore case ("R*.*" finds root.txt), and an empty
// pattern matches everything.
TEST_F(Walk, DepthPatternAndDirectories) {
    using V = std::vector<std::string>;
    struct Case {
        const char* pattern;
        // Levels below the starting directory: 0 stays there, 1 adds A, and 3 reaches
        // A\DEEP\DEEPER.
        int depth;
        bool dirs;
        V expected;
    } cases[] = {
        {"*.DAT", 0, false, V{".dotfile.dat:0", "ROOT.DAT:5"}},
        {"*.dat", 1, false, V{".dotfile.dat:0", "ROOT.DAT:5", "A\\ONE.dat:1"}},
        {"*.DAT", 3, false,
         V{".dotfile.dat:0", "ROOT.DAT:5", "A\\ONE.dat:1", "A\\DEEP\\TWO.DAT:2", "A\\DEEP\\DEEPER\\THREE.DAT:3"}},
        {"*.DAT", 0, true, V{".dotfile.dat:0", "B.DAT/:0", "ROOT.DAT:5"}},
        {"", 0, true, V{".dotfile.dat:0", "A/:0", "B.DAT/:0", "ROOT.DAT:5", "root.txt:0"}},
        {"R*.*", 0, false, V{"ROOT.DAT:5", "root.txt:0"}},
    };
    // Directories whose names begin with "." (.hidden) are never visited
    // nor entered; files whose names begin with "." are.
    for (const auto& c : cases)
        EXPECT_EQ(Visit(c.pattern, c.depth, c.dirs), c.expected) << c.pattern << " depth " << c.depth;
}

// The third of the five matches is A\ONE.dat, so the stop comes inside a subdirectory and has to
// reach the outer level too. In the last check the visitor returns false, so a true result means
// it was never called.
TEST_F(Walk, VisitorStopsTheWalk) {
    bool completed = true;
    EXPECT_EQ(Visit("*.DAT", 3, false, 3, &completed).size(), 3u);
    EXPECT_FALSE(completed);
    Visit("*.DAT", 3, false, -1, &completed);
    EXPECT_TRUE(completed);
    // A missing directory is an empty walk.
    EXPECT_TRUE(OsWalkFiles(dir_ + "\\NODIR\\*.*", 2, true, [](auto, auto, auto, auto) { return false; }));
}

TEST_F(FilesTest, DiskFree) {
    // Maps drive C to the test directory. Q has no mapping and is used below as an unknown drive.
    setenv("VATCONV_DRIVES", ("C=" + dir_).c_str(), 1);
    EXPECT_GT(OsDiskFree("C:\\"), 0.0);
    EXPECT_GT(OsDiskFree("c:\\DATA\\X.DAT"), 0.0);
    // Network paths with either kind of slash, an unmapped letter and a digit in place of a letter
    // all give -1.0, which cannot be mistaken for a full drive's 0.
    for (const char* path : {"\\\\SERVER\\SHARE", "//SERVER/SHARE", "Q:\\", "1:\\"})
        EXPECT_EQ(OsDiskFree(path), -1.0) << path;
}

// A path without a drive, as the installation writes the base directory
// ("DATA\\"), is measured on the file system of the directory it resolves
// to, or of the nearest one above it that exists.
TEST_F(FilesTest, DiskFreeOfARelativePathIsThatOfItsDirectory) {
    ASSERT_EQ(::mkdir(P("DATA").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(P("DATA/001").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(P("SMALL").c_str(), 0755), 0);
    // The working directory belongs to the whole process, so it is saved here and restored at the
    // end for the tests that follow.
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    for (const char* path :
         {"DATA\\", "DATA\\001\\", "data\\001\\FFMEM1.DAT", "DATA\\002\\NEW\\X.DAT", "", "C", "X.DAT"})
        EXPECT_GT(OsDiskFree(path), 0.0) << path;
    // A small file system mounted below: its own free space, not that of
    // the directory above it.
    const bool mounted = ::mount("tmpfs", P("SMALL").c_str(), "tmpfs", 0, "size=1m") == 0;
    // Mounting needs privileges that a test run may lack, so these checks are conditional.
    if (mounted) {
        EXPECT_LE(OsDiskFree("SMALL\\"), 1024.0 * 1024.0);
        EXPECT_GT(OsDiskFree("SMALL\\"), 0.0);
        // Neither 001 nor the file exists here, so the search must climb to SMALL, found despite
        // the lower case, and stop there instead of going on to the larger file system above.
        EXPECT_LE(OsDiskFree("small\\001\\X.DAT"), 1024.0 * 1024.0);
        EXPECT_NE(OsDiskFree("SMALL\\"), OsDiskFree("DATA\\"));
        ::umount2(P("SMALL").c_str(), MNT_DETACH);
    }
    ASSERT_EQ(::chdir(here), 0);
    // GTEST_SKIP returns from the test, so it comes last, after the other checks and the return to
    // the old directory.
    if (!mounted) GTEST_SKIP() << "no tmpfs could be mounted; the small file system case was left out";
}

}  // namespace
}  // namespace vc::platform
