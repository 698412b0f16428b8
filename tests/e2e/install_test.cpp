// The programs as users get them: installed under a prefix by cmake
// --install, and as the Debian package that CPack makes, installed with
// dpkg and removed again. The installed programs run a demo and a
// conversion without the build tree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "screens_support.h"
#include "shell_support.h"

namespace vc::admin::test {
namespace {

namespace fs = std::filesystem;

// Gives an empty string when the file is missing or cannot be opened, so callers that need its
// contents check for that.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vc_install_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // With an error code remove_all does not throw for a file system error, so a leftover file
        // cannot fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs a command with the settings of a user's shell: no forms setting,
    // an English locale.
    std::string Run(const std::string& cmd, int* status) {
        // LC_ALL has to go because it would override LANG. The command follows env directly, so it
        // must begin with a program and not a shell builtin. Standard error is joined to the
        // output, which lets the tests print or search the messages.
        return Shell("env -u VATCONV_FORMS -u LC_ALL LANG=C.UTF-8 " + cmd + " 2>&1", status);
    }

    // A demo installation made by bin/vatconv-admin, and a conversion of VAT
    // category 1 to 3 over every item by bin/vatconv in it.
    void DemoAndConversion(const std::string& bin) {
        const std::string demo = dir_ + "/demo";
        int status = -1;
        const std::string made = Run(Quote(bin + "/vatconv-admin") + " demo " + Quote(demo), &status);
        ASSERT_EQ(status, 0) << made;
        std::string key = Slurp(demo + "/DEMO-KEY.TXT");
        ASSERT_FALSE(key.empty()) << made;
        // The last byte of the file is not typed as part of the key; the check above makes
        // pop_back valid.
        key.pop_back();
        // Counts the exported rows of company 1 whose sixth comma-separated field equals vat. Each
        // call runs the export again, so it sees the items as they are at that moment, and it
        // overwrites status.
        const auto vatCount = [&](const std::string& vat) {
            const std::string csv = Run(Quote(bin + "/vatconv-admin") + " export-items " + Quote(demo) + " 1", &status);
            int n = 0;
            std::istringstream in(csv);
            for (std::string line; std::getline(in, line);) {
                std::vector<std::string> f;
                std::stringstream row(line);
                for (std::string v; std::getline(row, v, ',');) f.push_back(v);
                // The size check comes first, so a line with fewer than six fields, such as a
                // message, adds 0 and is not read past its end.
                n += f.size() > 5 && f[5] == vat;
            }
            return n;
        };
        // Both counts are taken before the conversion. With 5 items in category 1 and 2 in
        // category 3, the checks below expect 0 and 7; with none in category 1 the run would prove
        // nothing.
        const int ones = vatCount("1"), threes = vatCount("3");
        ASSERT_GT(ones, 0);
        // The unnamed stream closes at the end of the statement, so the keys are on disk before
        // the program starts. After the login they choose company 1, map category 1 to 3, confirm
        // with N and dump the screen that follows.
        std::ofstream(dir_ + "/keys") << key
                                      << "{Enter}{F6}1{Enter}1{Enter}3{Enter}{Enter}{Enter}{Enter}{Enter}N{Enter}{Dump}"
                                         "{Enter}{Esc}";
        const std::string ran =
            Run("sh -c " + Quote("cd " + Quote(demo) + " && " + Quote(bin + "/vatconv") + " --headless --keys " +
                                 Quote(dir_ + "/keys") + " --dump-screen " + Quote(dir_ + "/screens")),
                &status);
        KeepScreens(dir_ + "/screens");
        EXPECT_EQ(status, 0) << ran;
        EXPECT_NE(Slurp(dir_ + "/screens").find("Η εργασία ολοκληρώθηκε επιτυχώς"), std::string::npos)
            << Slurp(dir_ + "/screens");
        EXPECT_EQ(vatCount("1"), 0);
        EXPECT_EQ(vatCount("3"), threes + ones);
        const std::string help = Run(Quote(bin + "/vatconv") + " --help", &status);
        EXPECT_EQ(status, 0);
        EXPECT_NE(help.find("usage: vatconv"), std::string::npos) << help;
    }

    std::string dir_;
};

// Paths relative to the prefix. One list serves the installed prefix, the package contents under
// ./usr/, and the checks after dpkg installs and removes.
const char* const kInstalledFiles[] = {
    "bin/vatconv",
    "bin/vatconv-admin",
    "share/vatconv/forms/FLSTART.FRM",
    "share/vatconv/forms/FL00.FRM",
    "share/man/man1/vatconv.1",
    "share/man/man1/vatconv-admin.1",
    "share/man/el/man1/vatconv.1",
    "share/man/el/man1/vatconv-admin.1",
    "share/doc/vatconv/README.md",
};

TEST_F(Installed, UnderAPrefixTheProgramsFindTheirFormsAndConvert) {
    const std::string prefix = dir_ + "/prefix";
    int status = -1;
    const std::string out = Run("cmake --install " + Quote(VATCONV_BUILD_DIR) + " --prefix " + Quote(prefix), &status);
    ASSERT_EQ(status, 0) << out;
    for (const char* f : kInstalledFiles) EXPECT_TRUE(fs::exists(prefix + "/" + f)) << f;
    // The manual pages are man pages: groff reads them without a warning.
    if (Shell("command -v groff >/dev/null && echo yes") == "yes\n") {
        for (const char* page :
             {"man1/vatconv.1", "man1/vatconv-admin.1", "el/man1/vatconv.1", "el/man1/vatconv-admin.1"}) {
            // -ww turns on all warnings and -z drops the formatted page, so whatever is left in
            // the output is a complaint.
            const std::string warnings =
                Shell("groff -k -man -Tutf8 -ww -z " + Quote(prefix + "/share/man/" + page) + " 2>&1", &status);
            EXPECT_EQ(status, 0) << page;
            EXPECT_EQ(warnings, "") << page;
        }
    }
    DemoAndConversion(prefix + "/bin");
}

TEST_F(Installed, DebianPackageInstallsWithDpkgAndRemovesCleanly) {
    if (Shell("command -v dpkg >/dev/null && command -v dpkg-deb >/dev/null && echo yes") != "yes\n")
        GTEST_SKIP() << "dpkg is not on this machine: the Debian package is not tried";
    int status = -1;
    const std::string made = Run("cpack --config " + Quote(std::string(VATCONV_BUILD_DIR) + "/CPackConfig.cmake") +
                                     " -G DEB -B " + Quote(dir_ + "/pkg"),
                                 &status);
    ASSERT_EQ(status, 0) << made;
    std::string deb;
    // The walk does not go into subdirectories, so only a package at the top of pkg is picked up.
    for (const auto& e : fs::directory_iterator(dir_ + "/pkg"))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << made;
    // rfind from position 0 can match only at the start of the name, which makes this a prefix
    // test.
    EXPECT_EQ(fs::path(deb).filename().string().rfind("vatconv_", 0), 0u) << deb;
    EXPECT_EQ(Shell("dpkg-deb -f " + Quote(deb) + " Package"), "vatconv\n");
    const std::string contents = Shell("dpkg-deb -c " + Quote(deb));
    for (const char* f : kInstalledFiles) EXPECT_NE(contents.find(std::string("./usr/") + f), std::string::npos) << f;
    EXPECT_EQ(contents.find("CMakeFiles"), std::string::npos);

    // As root (as CI runs) into the system itself, where dpkg checks the
    // dependencies; otherwise into a root directory of the test's own.
    const bool installedAlready =
        Shell("dpkg-query -W -f='${Status}' vatconv 2>/dev/null").find(" installed") != std::string::npos;
    std::string root, dpkg = "dpkg";
    // A copy already on the machine must not be replaced and then removed by the test, so even
    // root uses the private directory then. Otherwise root stays empty and the paths below begin
    // at /usr.
    if (::geteuid() != 0 || installedAlready) {
        std::cout << (installedAlready ? "vatconv is installed on this machine already" : "not root")
                  << ": the package goes into a root directory of the test, without the dependency check\n";
        root = dir_ + "/root";
        for (const char* d : {"/var/lib/dpkg/info", "/var/lib/dpkg/updates", "/var/lib/dpkg/triggers"})
            fs::create_directories(root + d);
        // The new root starts with an empty package database, so no dependency is met there and
        // --force-depends is needed.
        std::ofstream(root + "/var/lib/dpkg/status");
        std::ofstream(root + "/var/lib/dpkg/available");
        dpkg = "dpkg --root=" + Quote(root) + " --force-not-root --force-depends --log=/dev/null";
    }
    const std::string usr = root + "/usr";
    std::string out;
    for (int attempt = 0; attempt < 20; ++attempt) {  // another dpkg may hold its lock for a moment
        out = Run(dpkg + " -i " + Quote(deb), &status);
        // Only a failure that mentions the lock is tried again, a second apart and at most 20
        // times; any other ends the loop at once. The locale set by Run keeps the message in
        // English.
        if (status == 0 || out.find("lock") == std::string::npos) break;
        ::sleep(1);
    }
    ASSERT_EQ(status, 0) << out;
    for (const char* f : kInstalledFiles) EXPECT_TRUE(fs::exists(usr + "/" + f)) << f;
    // A failed ASSERT in the helper returns only from the helper, so the package is still removed
    // below.
    DemoAndConversion(usr + "/bin");
    out = Run(dpkg + " -r vatconv", &status);
    EXPECT_EQ(status, 0) << out;
    for (const char* f : kInstalledFiles) EXPECT_FALSE(fs::exists(usr + "/" + f)) << f;
    // The directory itself has to go, not just the listed forms in it.
    EXPECT_FALSE(fs::exists(usr + "/share/vatconv"));
    // The space before the word matters: "install ok installed" matches, while "not-installed"
    // does not. Empty output, when dpkg no longer knows the package, passes too.
    EXPECT_EQ(
        Shell((root.empty() ? std::string("dpkg-query") : "dpkg-query --admindir=" + Quote(root + "/var/lib/dpkg")) +
              " -W -f='${Status}' vatconv 2>/dev/null")
            .find(" installed"),
        std::string::npos);
}

}  // namespace
}  // namespace vc::admin::test
