// The program over installations exactly as vatconv-admin makes them: the
// first-time creation of a year's files, the files the installation's
// options ask for, the on-line insertion of a VAT category.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "conv_support.h"
#include "shell/installation.h"

namespace vc::admin::test {
namespace {

namespace fs = std::filesystem;

class AdminMade : public ConvRun {
protected:
    std::string InstallationFile() const { return Dir() + "/SYS/KVT.SYS"; }
    // Sets the option word of the installation record, balanced as the
    // program expects it.
    void SetOptions(std::uint16_t options) const {
        std::ifstream in(InstallationFile(), std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        shell::InstallationRecord r;
        ASSERT_TRUE(shell::DecodeInstallation(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(), r));
        r.SetAppOptions(options);
        const auto bytes = shell::EncodeInstallation(r);
        std::ofstream(InstallationFile(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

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

// Lots, serial numbers, import folders and cost elements switched on in the
// installation: the company gets their files, and the program opens it.
TEST_F(AdminMade, CompanyGetsTheFilesTheInstallationsOptionsAskFor) {
    ASSERT_EQ(RunAdmin({"init", Dir(), "--key", "ΚΛΕΙΔΙ"}).rc, 0);
    SetOptions(0x1B20);
    const RunResult made = RunAdmin({"company", Dir(), "1"});
    ASSERT_EQ(made.rc, 0) << made.err;
    for (const char* name : {"FFPART.DAT", "FFTPART.DAT", "FFSER.DAT", "FFTSER.DAT", "FFSMEM.DAT", "FFAKOST1.DAT",
                             "FFFOLD1.DAT", "FFPREX1.DAT", "FFCARS.DAT", "FFCJOB.DAT"})
        EXPECT_TRUE(fs::exists(Dir() + "/DATA/001/" + name)) << name;
    const ProgramRun run = Run(Login(1) + "{Dump}{Esc}{Esc}{Esc}{Esc}");
    EXPECT_EQ(run.rc, 0) << run.err;
    ASSERT_FALSE(run.screens.empty());
    EXPECT_NE(run.screens[0].find("Συντελεστές Φ.Π.Α."), std::string::npos) << run.screens[0];
    EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);

    // A record whose check sum is wrong gives no options, to the program as
    // to the tool, which says so; without the record no company is made.
    std::ofstream(InstallationFile(), std::ios::binary | std::ios::trunc) << "damaged";
    const RunResult damaged = RunAdmin({"company", Dir(), "2"});
    EXPECT_EQ(damaged.rc, 0) << damaged.err;
    EXPECT_NE(damaged.err.find("KVT.SYS"), std::string::npos) << damaged.err;
    EXPECT_TRUE(fs::exists(Dir() + "/DATA/002/FFEID1.DAT"));
    EXPECT_FALSE(fs::exists(Dir() + "/DATA/002/FFPART.DAT"));
    fs::remove(InstallationFile());
    const RunResult refused = RunAdmin({"company", Dir(), "3"});
    EXPECT_EQ(refused.rc, 1);
    EXPECT_NE(refused.err.find("KVT.SYS"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(Dir() + "/DATA/003"));
}

// F6 in the list of VAT categories opens the on-line insertion with the
// group's heading; the new category is typed into the prompt with its rate.
TEST_F(AdminMade, F6InTheVatCategoryListAddsACategory) {
    MakeCompany();
    const ProgramRun run = Run(Login(1) + "{F7}{F6}{Dump}4{Enter}Φ.Π.Α. 24%          24    4{Enter}{F10}{Dump}" +
                               "{Esc}{Esc}{Esc}{Esc}{Esc}");
    EXPECT_EQ(run.rc, 0) << run.err;
    ASSERT_GE(run.screens.size(), 2u);
    EXPECT_NE(run.screens[0].find("Καταχώρηση Νέου Πίνακα"), std::string::npos) << run.screens[0];
    EXPECT_NE(run.screens[0].find("Περιγραφή            Συντ.Κωδ"), std::string::npos) << run.screens[0];
    EXPECT_NE(run.screens[1].find("Παλαιός :  4  24.00"), std::string::npos) << run.screens[1];
    EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
    // The next run finds the category in the tables file.
    const ProgramRun next = Run(Login(1) + "4{Enter}{Dump}{Esc}{Esc}{Esc}{Esc}");
    ASSERT_FALSE(next.screens.empty());
    EXPECT_NE(next.screens[0].find("Παλαιός :  4  24.00"), std::string::npos) << next.screens[0];
}

// F1 in a form of the program (here the insertion form): the help pages,
// with the application title and the program's version under them.
TEST_F(AdminMade, HelpPagesShowTheApplicationTitleAndTheVersion) {
    MakeCompany();
    const ProgramRun run = Run(Login(1) + "{F7}{F6}{F1}{Dump}{Esc}{Esc}{Esc}{Esc}{Esc}{Esc}");
    EXPECT_EQ(run.rc, 0) << run.err;
    ASSERT_FALSE(run.screens.empty());
    const std::string& help = run.screens[0];
    EXPECT_NE(help.find("Βοήθεια - Πλήκτρα φόρμας"), std::string::npos) << help;
    EXPECT_NE(help.find("Διαχείριση Αποθήκης (V.9.75) (◄─┘ για Συνέχεια)"), std::string::npos) << help;
}

}  // namespace
}  // namespace vc::admin::test
