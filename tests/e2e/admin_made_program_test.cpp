// The program over installations exactly as vatconv-admin makes them: the
// first-time creation of a year's files, the files the installation's
// options ask for, the on-line insertion of a VAT category.
#include <gtest/gtest.h>

#include <filesystem>

#include "conv_support.h"

namespace vc::admin::test {
namespace {

namespace fs = std::filesystem;

class AdminMade : public ConvRun {};

// The base directory is written "DATA\" (no drive): the sizing form
// measures the free space of that directory, and F10 creates the files.
TEST_F(AdminMade, FirstTimeCreationIsAcceptedWithTheBaseDirectoryWrittenWithoutADrive) {
    MakeCompany();
    const fs::path memory = Dir() + "/DATA/001/FFMEM1.DAT";
    ASSERT_TRUE(fs::remove(memory));
    const ProgramRun run = Run(Login(1) + "{Dump}{F10}{Dump}{Enter}{Dump}{Esc}{Esc}{Esc}{Esc}");
    EXPECT_EQ(run.rc, 0) << run.err;
    ASSERT_GE(run.screens.size(), 3u);
    EXPECT_NE(run.screens[0].find("Δημιουργία Αρχείων"), std::string::npos) << run.screens[0];
    EXPECT_EQ(run.screens[1].find("Δεν Υπάρχει Διαθέσιμος Χώρος"), std::string::npos) << run.screens[1];
    EXPECT_NE(run.screens[1].find("Η Δημιουργία των Αρχείων έγινε"), std::string::npos) << run.screens[1];
    EXPECT_NE(run.screens[2].find("Συντελεστές Φ.Π.Α."), std::string::npos) << run.screens[2];
    EXPECT_TRUE(fs::exists(memory));
    EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
}

}  // namespace
}  // namespace vc::admin::test
