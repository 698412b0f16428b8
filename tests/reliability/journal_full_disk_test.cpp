// A conversion on a real small file system with no room for its journal:
// the program and vatconv-admin convert say why and change nothing (the
// item file never grows, the journal does: its room is taken before the
// first record is written); with room again the same conversion runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "e2e/conv_support.h"
#include "rel_support.h"

namespace vc::reliability {
namespace {

using admin::test::ConvRun;
using admin::test::Login;
using admin::test::Mapping;
using admin::test::ProgramRun;
using admin::test::RunAdmin;
using admin::test::RunResult;

namespace fs = std::filesystem;

// A tmpfs of 32 MB over the scratch directory, removed whatever happens.
class JournalDisk : public ConvRun {
protected:
    void SetUp() override {
        ConvRun::SetUp();
        SetSanitizerExitCode();
        mount_ = scratch_ + "/disk";
        fs::create_directories(mount_);
        if (::mount("tmpfs", mount_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=32m") != 0) {
            const std::string why = std::strerror(errno);
            mount_.clear();
            GTEST_SKIP() << "a tmpfs cannot be mounted here (" << why << "); the full-disk tests need root";
        }
        dir_ = mount_ + "/inst";
    }
    void TearDown() override {
        if (!mount_.empty() && ::umount2(mount_.c_str(), 0) != 0) ::umount2(mount_.c_str(), MNT_DETACH);
        ConvRun::TearDown();
    }
    void Fill(std::uintmax_t leave) {
        struct statvfs vs;
        ASSERT_EQ(::statvfs(mount_.c_str(), &vs), 0);
        const std::uintmax_t free = static_cast<std::uintmax_t>(vs.f_bavail) * vs.f_frsize;
        ASSERT_GT(free, leave);
        const int fd = ::open((mount_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>(free - leave)), 0);
        ::close(fd);
    }
    std::vector<std::string> Journals() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(Dir() + "/DATA/001"))
            if (e.path().filename().string().find(".VCJ") != std::string::npos) out.push_back(e.path().filename());
        return out;
    }
    std::string mount_;
};

TEST_F(JournalDisk, NoRoomForTheJournalNoConversionAndTheCauseSaid) {
    std::string rows;
    for (int i = 0; i < 2000; ++i) rows += 'J' + std::to_string(1000 + i) + ",item,1,7\n";
    MakeCompany({"--capacity", "2000", "--vat", "7=17", "--vat", "9=24"});
    ASSERT_FALSE(HasFatalFailure());
    ImportItems(1, rows);
    ASSERT_FALSE(HasFatalFailure());
    // A first turn makes the files of a company's first use while there is room.
    ASSERT_EQ(Run(Login(1) + "{Esc}{Esc}").rc, 0);
    const std::string before = ItemFile();
    // The journal of 2000 changes takes 64 kB.
    Fill(24u << 10);
    const RunResult batch = RunAdmin({"convert", Dir(), "1", "--map", "7=9"});
    EXPECT_EQ(batch.rc, 4) << batch.out << batch.err;
    EXPECT_NE(batch.out.find("Εταιρία 1: η μετατροπή δεν έγινε: το ημερολόγιό της δεν γράφεται"), std::string::npos)
        << batch.out;
    EXPECT_NE(batch.err.find("ο δίσκος γέμισε"), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("Η μετατροπή δεν έγινε· δεν άλλαξε κανένα είδος."), std::string::npos) << batch.err;
    EXPECT_EQ(ItemFile(), before);
    EXPECT_TRUE(Journals().empty());

    const ProgramRun program = Run(Login(1) + Mapping(7, 9) + "N{Enter}{Dump}{Enter}{Esc}");
    EXPECT_EQ(program.rc, 3) << program.err;  // the company was not converted
    ASSERT_FALSE(program.screens.empty());
    EXPECT_NE(program.screens[0].find("δεν γράφεται: ο δίσκος γέμισε"), std::string::npos) << program.screens[0];
    EXPECT_NE(program.screens[0].find("Η μετατροπή δεν έγινε"), std::string::npos) << program.screens[0];
    EXPECT_EQ(ItemFile(), before);
    EXPECT_TRUE(Journals().empty());

    fs::remove(mount_ + "/filler");
    const RunResult again = RunAdmin({"convert", Dir(), "1", "--map", "7=9"});
    EXPECT_EQ(again.rc, 0) << again.err;
    EXPECT_EQ(Journals().size(), 1u);
    EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
}

}  // namespace
}  // namespace vc::reliability
