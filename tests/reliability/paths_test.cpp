// Where the programs' files lie, through the real programs: installation
// directories whose file paths would not fit where they are held are
// refused, never cut into another file's name; names in a company's
// definitions that lead outside the installation are refused; links
// planted at the import's temporary and journal names are never followed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

const std::string kDone = "Η εργασία ολοκληρώθηκε επιτυχώς";
const std::string kYes = "N{Enter}{Dump}{Enter}{Esc}";
const std::string kItems = "A100,one,1,7\nA101,two,1,7\n";

class Paths : public ConvRun {
protected:
    // The installation directory made exactly length characters long.
    std::string DirOfLength(std::size_t length) const {
        return scratch_ + "/" + std::string(length - scratch_.size() - 1, 'x');
    }
    // Slot n of company 1's KVT000.PGF set to name (at most 17 characters).
    void SetSlot(int n, const std::string& name) {
        ASSERT_LE(name.size(), 17u);
        const std::string path = Dir() + "/DATA/001/KVT000.PGF";
        std::string bytes = ReadAll(path);
        const std::size_t at = 128 + 18 * static_cast<std::size_t>(n);
        bytes[at] = static_cast<char>(name.size());
        bytes.replace(at + 1, name.size(), name);
        WriteAll(path, bytes);
    }
};

// The longest directory works from init to conversion, and the companies'
// files keep names of their own; one character more is refused by init,
// which leaves nothing behind.
TEST_F(Paths, InstallationDirectoryOfTheLongestLengthWorksAndOneMoreIsRefused) {
    dir_ = DirOfLength(37);
    MakeItems(kItems);
    ASSERT_FALSE(HasFatalFailure());
    const std::string company = Dir() + "/DATA/001/";
    EXPECT_TRUE(fs::exists(company + "FFEIDSX1.DAT"));
    EXPECT_EQ(fs::file_size(company + "FFMEM1.DAT"), 2u * 7168);  // not the memo file over it
    EXPECT_TRUE(fs::exists(company + "FFMEM11.DAT"));
    const ProgramRun run = Run(Login(1) + Mapping(7, 9) + kYes);
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_TRUE(run.Shows(kDone)) << (run.screens.empty() ? "" : run.screens[0]);
    EXPECT_EQ(RunAdmin({"check", Dir()}).rc, 0);

    for (std::size_t length : {38u, 44u}) {
        SCOPED_TRACE(length);
        const std::string longer = DirOfLength(length);
        const RunResult init = RunAdmin({"init", longer, "--key", "ΚΛΕΙΔΙ"});
        EXPECT_EQ(init.rc, 1);
        EXPECT_NE(init.err.find("έως 37 χαρακτήρες"), std::string::npos) << init.err;
        EXPECT_FALSE(fs::exists(longer)) << "init left the directory it made";
    }
    // A Greek name: its letters take two bytes each; the message names the
    // directory as it is, in characters and bytes, and no path of the
    // company's making.
    const std::string greek = File("Λογιστήριο-Αποθήκης-Β1");
    const RunResult init = RunAdmin({"init", greek, "--key", "ΚΛΕΙΔΙ"});
    EXPECT_EQ(init.rc, 1);
    EXPECT_NE(init.err.find("ο κατάλογος της εγκατάστασης " + greek + " έχει "), std::string::npos) << init.err;
    EXPECT_NE(init.err.find("bytes (ένα ελληνικό γράμμα πιάνει 2)· πρέπει να έχει έως 37 bytes"), std::string::npos)
        << init.err;
    EXPECT_EQ(init.err.find(".NEW\\"), std::string::npos) << init.err;
    EXPECT_FALSE(fs::exists(greek));
}

// An installation moved to a longer directory: up to 45 characters its
// files' paths still fit and it is used, but a company can no longer be made
// there; past 45 the program and the admin tool refuse it with the limit.
TEST_F(Paths, InstallationMovedToALongerDirectoryIsUsedWhileItsPathsFit) {
    MakeItems(kItems);
    ASSERT_FALSE(HasFatalFailure());
    const std::string at45 = DirOfLength(45);
    fs::rename(Dir(), at45);
    dir_ = at45;
    const ProgramRun run = Run(Login(1) + Mapping(7, 9) + kYes);
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_TRUE(run.Shows(kDone));
    const RunResult second = RunAdmin({"company", Dir(), "2", "--capacity", "50"});
    EXPECT_EQ(second.rc, 1);
    EXPECT_NE(second.err.find("έως 37 χαρακτήρες"), std::string::npos) << second.err;
    EXPECT_FALSE(fs::exists(Dir() + "/DATA/002"));
    EXPECT_FALSE(fs::exists(Dir() + "/DATA/002.NEW"));

    const std::string at46 = DirOfLength(46);
    fs::rename(Dir(), at46);
    dir_ = at46;
    const std::string before = ItemFile();
    const ProgramRun refused = Run("{Dump}{Enter}");
    EXPECT_EQ(refused.rc, 1);
    ASSERT_FALSE(refused.screens.empty());
    EXPECT_NE(refused.screens[0].find("έως 45"), std::string::npos) << refused.screens[0];
    const RunResult exported = RunAdmin({"export-items", Dir(), "1"});
    EXPECT_EQ(exported.rc, 1);
    EXPECT_NE(exported.err.find("έως 45 χαρακτήρες"), std::string::npos) << exported.err;
    EXPECT_EQ(ItemFile(), before);
}

// A file name in the company's definitions that leads outside the
// installation, relative or absolute: the conversion, the import and the
// check refuse the company and the file out there is not touched. A drive
// of the installation's own drive map is the installation's setting: the
// file there is used and the check says where it lies.
TEST_F(Paths, NamesLeadingOutsideTheInstallationAreRefused) {
    MakeItems(kItems);
    ASSERT_FALSE(HasFatalFailure());
    // Outside: beside the installation, and a directory of its own under
    // /tmp whose absolute name fits the 17 characters of a slot.
    const std::string outside = scratch_ + "/O";
    char tmpl[] = "/tmp/XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string elsewhere = tmpl;
    std::string absolute = elsewhere + "/FFEID";
    for (char& c : absolute)
        if (c == '/') c = '\\';
    fs::create_directories(outside);
    for (const std::string& d : {outside, elsewhere})
        for (const char* ext : {".DAT", ".IN1", ".IN2"})
            fs::copy_file(Dir() + "/DATA/001/FFEID1" + ext, d + "/FFEID1" + ext);
    const std::string before = ReadAll(outside + "/FFEID1.DAT");
    Write("more.csv", "code,description,category,vat\nB100,three,1,7\n");
    for (const std::string& name : {std::string("..\\O\\FFEID"), std::string("@..\\..\\O\\FFEID"), absolute}) {
        SCOPED_TRACE(name);
        SetSlot(2, name);
        const ProgramRun run = Run(Login(1) + "{Dump}{Enter}{Esc}");
        EXPECT_EQ(run.rc, 3) << run.err;
        ASSERT_FALSE(run.screens.empty());
        EXPECT_NE(run.screens[0].find("οδηγεί έξω από την εγκατάσταση"), std::string::npos) << run.screens[0];
        const RunResult import = RunAdmin({"import-items", Dir(), "1", File("more.csv")});
        EXPECT_EQ(import.rc, 1);
        EXPECT_NE(import.err.find("οδηγεί έξω από την εγκατάσταση"), std::string::npos) << import.err;
        const RunResult check = RunAdmin({"check", Dir()});
        EXPECT_EQ(check.rc, 1);
        EXPECT_NE(check.err.find("οδηγεί έξω από την εγκατάσταση"), std::string::npos) << check.err;
        for (const std::string& d : {outside, elsewhere})
            EXPECT_TRUE(ReadAll(d + "/FFEID1.DAT") == before) << "the file in " << d << " was written";
    }
    fs::remove_all(elsewhere);

    SetSlot(2, "E:\\FFEID");
    ::setenv("VATCONV_DRIVES", ("E=" + outside).c_str(), 1);
    const ProgramRun run = Run(Login(1) + Mapping(7, 9) + kYes);
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_TRUE(run.Shows(kDone)) << (run.screens.empty() ? "" : run.screens[0]);
    EXPECT_FALSE(ReadAll(outside + "/FFEID1.DAT") == before) << "the mapped drive's file was not converted";
    const RunResult check = RunAdmin({"check", Dir()}, {"VATCONV_DRIVES=E=" + outside});
    EXPECT_EQ(check.rc, 0) << check.err;
    EXPECT_NE(check.out.find("σημείωση"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("E:\\FFEID1"), std::string::npos) << check.out;
    ::unsetenv("VATCONV_DRIVES");
}

// Links planted at the names of the import's copy and of a journal: the
// import refuses them and the files they point at stay as they were.
TEST_F(Paths, LinksAtTheImportsOwnNamesAreNeverFollowed) {
    MakeItems(kItems);
    ASSERT_FALSE(HasFatalFailure());
    Write("victim", "precious");
    Write("more.csv", "code,description,category,vat\nB100,three,1,7\n");
    const std::string items = Dir() + "/DATA/001/FFEID1.DAT";
    for (const char* planted : {".IMT", ".IMJ7"}) {
        SCOPED_TRACE(planted);
        fs::create_symlink(File("victim"), items + planted);
        const RunResult r = RunAdmin({"import-items", Dir(), "1", File("more.csv")});
        EXPECT_EQ(r.rc, 1) << r.out;
        EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
        EXPECT_EQ(ReadAll(File("victim")), "precious");
        EXPECT_EQ(Export().size(), 3u);
        fs::remove(items + planted);
    }
    const RunResult r = RunAdmin({"import-items", Dir(), "1", File("more.csv")});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(Export().size(), 4u);
}

}  // namespace
}  // namespace vc::reliability
