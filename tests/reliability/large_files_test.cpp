// Item files as large as the format allows, through the real programs: made
// by company creation, or made elsewhere and found by the programs, they are
// used like any other; where their locks pass the reach of the suite's other
// programs the programs say so once and go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/bytes.h"
#include "e2e/conv_support.h"

namespace vc::reliability {
namespace {

using admin::test::ConvRun;
using admin::test::Login;
using admin::test::Mapping;
using admin::test::RunAdmin;
using admin::test::RunResult;

namespace fs = std::filesystem;

const std::string kLockNotice = "Τα κλειδώματα του αρχείου FFEID1.DAT περνούν τα 2 GB";
const std::string kProblem = "Πολύ σοβαρό πρόβλημα";

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The item file of company 1 given the capacity c, as a file of that
// capacity is: the header's capacity and the length (c + 1) × 2240, the new
// records zero.
void GrowItemFile(const std::string& dir, std::int32_t c) {
    const std::string path = dir + "/DATA/001/FFEID1.DAT";
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        std::uint8_t capacity[4];
        PutI32(capacity, 0, c);
        f.seekp(4);
        f.write(reinterpret_cast<const char*>(capacity), 4);
    }
    fs::resize_file(path, (static_cast<std::uintmax_t>(c) + 1) * 2240);
}

// An item file of 600 000 records (1.34 GB) made by another program of the
// suite: the lock base lies below 2^31, the record locks of the upper
// records past it. Export, check, a shared import and a conversion all work.
TEST_F(ConvRun, ItemFileOfSixHundredThousandRecordsIsUsedLikeAnyOther) {
    MakeItems("A100,one,1,7\nA101,two,1,7\n");
    ASSERT_FALSE(HasFatalFailure());
    GrowItemFile(Dir(), 600000);
    const RunResult check = RunAdmin({"check", Dir(), "1"});
    EXPECT_EQ(check.rc, 0) << check.err;
    EXPECT_EQ(check.err.find(kProblem), std::string::npos) << check.err;
    EXPECT_EQ(Count(check.err, kLockNotice), 1u) << check.err;
    EXPECT_EQ(Export().size(), 3u);
    Write("more.csv", "code,description,category,vat\nB100,three,1,7\n");
    const RunResult shared = RunAdmin({"import-items", Dir(), "1", File("more.csv")}, {"TASK=4"});
    EXPECT_EQ(shared.rc, 0) << shared.err;
    EXPECT_EQ(Count(shared.err, kLockNotice), 1u) << shared.err;
    // The program reads the item file shared before it holds it alone: the
    // notice comes once, and a key goes on.
    const admin::test::ProgramRun run = Run(Login(1) + "{Dump}{Enter}" + Mapping(7, 9) + "N{Enter}{Dump}{Enter}{Esc}");
    EXPECT_EQ(run.rc, 0) << run.err;
    ASSERT_EQ(run.screens.size(), 3u);
    EXPECT_NE(run.screens[0].find(kLockNotice), std::string::npos) << run.screens[0];
    EXPECT_NE(run.screens[1].find("Η εργασία ολοκληρώθηκε επιτυχώς"), std::string::npos) << run.screens[1];
    EXPECT_EQ(Vats(), (std::vector<std::string>{"9", "9", "9"}));
    EXPECT_EQ(fs::file_size(Dir() + "/DATA/001/FFEID1.DAT"), 600001u * 2240);
}

// Company creation makes an item file of 480 000 records (1.07 GB, its last
// record locks past 2^31) with the notice, and the checker finds it clean.
TEST_F(ConvRun, CompanyOfFourHundredEightyThousandItemsIsCreated) {
    std::error_code ec;
    fs::create_directories(Dir(), ec);
    const auto space = fs::space(Dir(), ec);
    if (ec || space.available < (std::uintmax_t{3} << 30))
        GTEST_SKIP() << "needs 3 GB free beside the test's directory for a 1.2 GB company";
    ASSERT_EQ(RunAdmin({"init", Dir(), "--key", "ΚΛΕΙΔΙ"}).rc, 0);
    const RunResult made = RunAdmin({"company", Dir(), "1", "--capacity", "480000"});
    EXPECT_EQ(made.rc, 0) << made.err;
    EXPECT_EQ(made.err.find("Δεν υπάρχει χώρος"), std::string::npos) << made.err;
    EXPECT_EQ(Count(made.err, kLockNotice), 1u) << made.err;
    EXPECT_EQ(fs::file_size(Dir() + "/DATA/001/FFEID1.DAT", ec), 480001u * 2240);
    ImportItems(1, "A100,one,1,1\n");
    const RunResult check = RunAdmin({"check", Dir(), "1"});
    EXPECT_EQ(check.rc, 0) << check.err;
    EXPECT_EQ(Export().size(), 2u);
}

}  // namespace
}  // namespace vc::reliability
