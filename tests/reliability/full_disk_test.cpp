// A disk that is full beyond a point (a file-size limit in the child, SIGXFSZ
// ignored, so that writes past it fail with EFBIG): company creation and
// the item import fail with the system's messages and leave nothing
// half-written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "e2e/admin_support.h"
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
