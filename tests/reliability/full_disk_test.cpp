// A disk that is full beyond a point (a file-size limit in the child, SIGXFSZ
// ignored, so that writes past it fail with EFBIG), and a real small file
// system filled up: init, company creation and the item import fail with
// the cause and leave nothing half-written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "e2e/admin_support.h"
#include "e2e/conv_support.h"
#include "rel_support.h"

namespace vc::reliability {
namespace {

using admin::test::AdminTest;
using admin::test::RunAdmin;
using admin::test::RunResult;

namespace fs = std::filesystem;

const std::string kFsize = std::string(VATCONV_BUILD_DIR) + "/rel_fsize";
const std::string kNoSpace = "Δεν υπάρχει χώρος στον δίσκο";
const std::string kNoCopy = "δεν γράφεται αντίγραφο του αρχείου ειδών";
const std::string kDiskFatal = "Σοβαρό πρόβλημα Αρχείου/Δίσκου (UFILE) αριθμός : 112";

std::map<std::string, std::uintmax_t> FilesOf(const std::string& dir) {
    std::map<std::string, std::uintmax_t> files;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename()] = e.file_size();
    return files;
}

class FullDisk : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        SetSanitizerExitCode();
    }
    // Runs vatconv-admin through rel_fsize.
    RunResult Limited(std::uintmax_t bytes, const std::vector<std::string>& args, const char* task = nullptr) {
        const std::string out = File("lim.out"), err = File("lim.err");
        std::vector<std::string> argv{std::to_string(bytes), VATCONV_ADMIN_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, 1);
            ::dup2(e, 2);
            if (task)
                ::setenv("TASK", task, 1);
            else
                ::unsetenv("TASK");
            ::setenv("LC_ALL", "el_GR.UTF-8", 1);  // the words these tests read
            std::vector<char*> v{const_cast<char*>(kFsize.c_str())};
            for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
            v.push_back(nullptr);
            ::execv(kFsize.c_str(), v.data());
            ::_exit(127);
        }
        const ChildEnd end = WaitWithin(pid, 60);
        EXPECT_TRUE(end.finished && !end.signalled && end.code != kSanitizerExit) << end.Describe();
        RunResult r;
        r.rc = end.finished && !end.signalled ? end.code : -1;
        r.out = ReadAll(out);
        r.err = ReadAll(err);
        return r;
    }
};

TEST_F(FullDisk, CompanyCreationFailsWithTheMessageAndLeavesNoCompany) {
    MakeCompany();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> create{"company", Dir(), "2", "--capacity", "3000"};
    const std::string company2 = Dir() + "/DATA/002";
    for (std::uintmax_t limit : {4096u, 100000u, 1000000u, 3000000u}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const RunResult r = Limited(limit, create);
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.err.find(kNoSpace), std::string::npos) << r.err;
        EXPECT_TRUE(FilesOf(company2).empty()) << "files of the failed company were left";
        EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0) << "company 1 was touched";
    }
    const RunResult again = RunAdmin(create);
    EXPECT_EQ(again.rc, 0) << again.err;
    EXPECT_EQ(RunAdmin({"check", Dir(), "2"}).rc, 0);
}

// import-items on a full disk: the exclusive import works on copies of the
// item files put back on failure (the record layer's fatal box included),
// so the item file is as before and the checker finds it clean.
TEST_F(FullDisk, ImportFailsWithTheMessageAndTakesBackWhatItWrote) {
    MakeCompany({"--capacity", "3000"});
    ASSERT_FALSE(HasFatalFailure());
    std::string csv = "code,description,category,vat\n";
    for (int i = 0; i < 2000; ++i) csv += 'L' + std::to_string(i) + ",item " + std::to_string(i) + ",1,7\n";
    Write("items.csv", csv);
    const std::string items = Dir() + "/DATA/001/FFEID1.DAT";
    const std::string pristine = File("pristine");
    CopyTree(Dir(), pristine);
    const std::uintmax_t size = fs::file_size(items);
    for (std::uintmax_t limit : {size / 10, size / 2}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        CopyTree(pristine, Dir());
        const std::string before = ReadAll(items);
        const RunResult r = Limited(limit, {"import-items", Dir(), "1", File("items.csv")});
        EXPECT_EQ(r.rc, 1);
        // The limit stops either the copies taken before the import or the
        // import's own writes; either way nothing stays.
        EXPECT_TRUE(r.err.find(kDiskFatal) != std::string::npos || r.err.find(kNoCopy) != std::string::npos) << r.err;
        EXPECT_TRUE(ReadAll(items) == before) << "the failed import left records in the item file";
        const RunResult check = RunAdmin({"check", Dir(), "1"});
        EXPECT_EQ(check.rc, 0) << check.err;
    }
}

// A shared import cannot copy a file others work with: the record layer's
// fatal stop ends it with the records added so far in place, and its
// journal lets the next check take them back.
TEST_F(FullDisk, SharedImportStoppedByAFullDiskIsTakenBackByTheNextCheck) {
    MakeCompany({"--capacity", "3000"});
    ASSERT_FALSE(HasFatalFailure());
    std::string csv = "code,description,category,vat\n";
    for (int i = 0; i < 300; ++i) csv += 'S' + std::to_string(i) + ",item " + std::to_string(i) + ",1,7\n";
    Write("items.csv", csv);
    const std::size_t before = Export().size();
    // Record 150 of 2 240 bytes lies past this limit.
    const RunResult r = Limited(150 * 2240, {"import-items", Dir(), "1", File("items.csv")}, "3");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Σοβαρό πρόβλημα Αρχείου/Δίσκου (UFILE)"), std::string::npos) << r.err;
    EXPECT_GT(Export().size(), before) << "the stop came before any record was added";
    const RunResult check = RunAdmin({"check", Dir(), "1"}, {"TASK=3"});
    EXPECT_EQ(check.rc, 0) << check.err;
    EXPECT_NE(check.err.find("αναιρέθηκαν"), std::string::npos) << check.err;
    EXPECT_EQ(Export().size(), before);
    const RunResult again = RunAdmin({"import-items", Dir(), "1", File("items.csv")}, {"TASK=3"});
    EXPECT_EQ(again.rc, 0) << again.err;
    EXPECT_EQ(Export().size(), before + 300);
}

}  // namespace
}  // namespace vc::reliability

namespace vc::reliability {
namespace {

using admin::test::AdminTest;
using admin::test::RunAdmin;
using admin::test::RunResult;

namespace fs = std::filesystem;

// What a full disk may never be reported as.
void NamesTheCause(const std::string& err) {
    EXPECT_EQ(err.find("Input/output error"), std::string::npos) << err;
    EXPECT_EQ(err.find("σφάλμα 112"), std::string::npos) << err;
    EXPECT_TRUE(err.find("ο δίσκος γέμισε") != std::string::npos ||
                err.find("Δεν υπάρχει χώρος στον δίσκο") != std::string::npos)
        << err;
}

// A real small file system: a tmpfs of 32 MB that the test mounts over its
// scratch directory and removes whatever happens; Fill leaves only so many
// bytes free. Where no file system can be mounted the tests are skipped
// with the reason.
class SmallDisk : public admin::test::ConvRun {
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
    std::uintmax_t Free() const {
        struct statvfs vs;
        return ::statvfs(mount_.c_str(), &vs) == 0 ? static_cast<std::uintmax_t>(vs.f_bavail) * vs.f_frsize : 0;
    }
    // Takes all but `bytes` of the free space.
    void Fill(std::uintmax_t bytes) {
        const std::uintmax_t free = Free();
        ASSERT_GT(free, bytes);
        const int fd = ::open((mount_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>(free - bytes)), 0);
        ::close(fd);
    }
    void Unfill() { fs::remove(mount_ + "/filler"); }
    std::string mount_;
};

// init on a full disk fails with the cause and leaves nothing: no half
// installation that the check or the program could take for a whole one,
// and init runs again once there is room.
TEST_F(SmallDisk, InitOnAFullDiskLeavesNothingAndRunsAgain) {
    for (std::uintmax_t free : {8u << 10, 256u << 10, 330u << 10}) {
        SCOPED_TRACE("free " + std::to_string(free));
        Fill(free);
        const RunResult init = RunAdmin({"init", Dir(), "--key", "ΚΛΕΙΔΙ"});
        EXPECT_EQ(init.rc, 1);
        NamesTheCause(init.err);
        EXPECT_FALSE(fs::exists(Dir())) << "init left a half installation";
        Unfill();
        EXPECT_EQ(RunAdmin({"check", Dir()}).rc, 1);
    }
    const RunResult init = RunAdmin({"init", Dir(), "--key", "ΚΛΕΙΔΙ"});
    EXPECT_EQ(init.rc, 0) << init.err;
    const RunResult check = RunAdmin({"check", Dir()});
    EXPECT_EQ(check.rc, 0) << check.err;
}

// The check sees an installation file cut short or missing, as a full disk
// or a copy that stopped leaves it.
TEST_F(SmallDisk, CheckSeesShortAndMissingInstallationFiles) {
    ASSERT_EQ(RunAdmin({"init", Dir(), "--key", "ΚΛΕΙΔΙ"}).rc, 0);
    fs::resize_file(Dir() + "/DATA/FADDER.DAT", 4096);
    fs::remove(Dir() + "/DATA/DEFADDER.DAT");
    const RunResult check = RunAdmin({"check", Dir()});
    EXPECT_EQ(check.rc, 1);
    EXPECT_NE(check.err.find("FADDER.DAT: 4096 bytes"), std::string::npos) << check.err;
    EXPECT_NE(check.err.find("DEFADDER.DAT: λείπει"), std::string::npos) << check.err;
}

// Company creation and an exclusive import on a full disk: the cause and
// the file, nothing of the company or the copies left, the item file as
// before; the import says up front the room its copies need.
TEST_F(SmallDisk, CompanyAndImportOnAFullDiskSayWhyAndLeaveNothing) {
    ASSERT_EQ(RunAdmin({"init", Dir(), "--key", "ΚΛΕΙΔΙ"}).rc, 0);
    Fill(500u << 10);
    const RunResult company = RunAdmin({"company", Dir(), "1", "--capacity", "3000"});
    EXPECT_EQ(company.rc, 1);
    NamesTheCause(company.err);
    EXPECT_NE(company.err.find(".DAT"), std::string::npos) << company.err;
    EXPECT_FALSE(fs::exists(Dir() + "/DATA/001"));
    EXPECT_FALSE(fs::exists(Dir() + "/DATA/001.NEW"));
    Unfill();
    ASSERT_EQ(RunAdmin({"company", Dir(), "1", "--capacity", "3000"}).rc, 0);

    std::string csv = "code,description,category,vat\n";
    for (int i = 0; i < 200; ++i) csv += 'F' + std::to_string(i) + ",item " + std::to_string(i) + ",1,1\n";
    Write("items.csv", csv);
    const std::string items = Dir() + "/DATA/001/FFEID1.DAT";
    const std::string before = ReadAll(items);
    Fill(2u << 20);
    const RunResult import = RunAdmin({"import-items", Dir(), "1", File("items.csv")});
    EXPECT_EQ(import.rc, 1);
    NamesTheCause(import.err);
    EXPECT_NE(import.err.find("τα αντίγραφα του αρχείου ειδών θέλουν"), std::string::npos) << import.err;
    EXPECT_TRUE(ReadAll(items) == before);
    for (const auto& e : fs::directory_iterator(Dir() + "/DATA/001"))
        EXPECT_EQ(e.path().string().find(".IM"), std::string::npos) << e.path();
    Unfill();
    const RunResult again = RunAdmin({"import-items", Dir(), "1", File("items.csv")});
    EXPECT_EQ(again.rc, 0) << again.err;
    EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
}

// With no room at all, every message says the cause in words and the file,
// never the C library's English; what could not be made is said to be
// missing, not damaged; a forms dump leaves nothing behind.
TEST_F(SmallDisk, NoRoomAtAllIsSaidInWordsAndNothingIsCalledDamaged) {
    MakeItems("A100,one,1,7\n");
    ASSERT_FALSE(HasFatalFailure());
    Fill(0);
    const auto inWords = [](const RunResult& r) {
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.err.find("ο δίσκος γέμισε"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("No space"), std::string::npos) << r.err;
    };
    inWords(admin::test::RunAdminInput({"service-key", Dir(), "1", "--key", "-"}, "SERVQ\n"));
    const RunResult company = RunAdmin({"company", Dir(), "2"});
    inWords(company);
    EXPECT_NE(company.err.find(".PGF"), std::string::npos) << company.err;
    const RunResult forms = RunAdmin({"forms-dump", Dir() + "/FORMS/FL00.FRM", mount_ + "/out"});
    inWords(forms);
    EXPECT_FALSE(fs::exists(mount_ + "/out")) << "a dump that stopped left files";

    // The company opens: the files it makes on first use are said to be
    // not made. The conversion does not happen, as its journal cannot be
    // written, and says so; the run ends telling that company not worked on.
    const admin::test::ProgramRun run = Run(admin::test::Login(1) + "{Dump}{Enter}{Dump}{Enter}{Dump}{Enter}" +
                                            admin::test::Mapping(7, 9) + "N{Enter}{Dump}{Enter}{Esc}");
    EXPECT_EQ(run.rc, 3) << run.err;
    EXPECT_TRUE(run.Shows("Το αρχείο Παραμέτρων Σύνδεσης Αναλ.Λογ. δεν δημιουργήθηκε"));
    EXPECT_FALSE(run.Shows("κατεστραμμένο"));
    EXPECT_TRUE(run.Shows("Η μετατροπή δεν έγινε"));
    EXPECT_FALSE(run.Shows("Η εργασία ολοκληρώθηκε επιτυχώς"));
}

}  // namespace
}  // namespace vc::reliability
