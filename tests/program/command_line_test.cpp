/*
 * Runs the vatconv binary as a child process and checks it purely from outside: by exit code,
 * redirected output and dumped screen. Each test makes a scratch directory, writes the key scripts
 * it needs, builds a shell command that changes into that directory, and runs it with std::system.
 * The output goes to files there, which Slurp reads back for substring checks. The directory is
 * removed as the last step, after those files have been read.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads in binary so that the bytes compare unchanged, which the ISO-8859-7 case needs. A file
// that cannot be opened gives an empty string, so missing output shows up as a failed search for
// the expected text.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// vatconv's answers to its command line before any console opens.
TEST(CommandLine, HelpVersionAndBadOptions) {
    // The process id keeps test processes that run at the same time out of each other's
    // directories.
    const std::string dir = std::filesystem::temp_directory_path() / ("vc_cmdline_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/bad.keys") << "{Nonsense}";
    // In the locale's language: Greek for a Greek locale, English otherwise.
    struct Case {
        // A complete assignment such as LANG=C, handed to env as it stands.
        std::string locale;
        std::string args;
        int code;
        // Matched as a substring, so a case still passes when more text stands around it.
        const char* out;  // found in standard output
        const char* err;  // found in standard error
    } cases[] = {
        {"LANG=C", "--help", 0, "usage: vatconv [--headless] [--keys FILE] [--dump-screen FILE]", ""},
        {"LANG=de_DE.UTF-8", "--headless --help", 0, "--dump-screen FILE", ""},
        {"LANG=el_GR.UTF-8", "--help", 0, "χρήση: vatconv [--headless] [--keys ΑΡΧΕΙΟ] [--dump-screen ΑΡΧΕΙΟ]", ""},
        // In the locale's own encoding: "Κωδικοί εξόδου" in ISO-8859-7.
        {"LC_ALL=el_GR.ISO-8859-7", "--help", 0, "\xCA\xF9\xE4\xE9\xEA\xEF\xDF \xE5\xEE\xFC\xE4\xEF\xF5", ""},
        {"LANG=C", "--version", 0, "vatconv (V.9.75)", ""},
        {"LANG=C", "--frobnicate", 2, "", "vatconv: unknown option --frobnicate"},
        {"LANG=el_GR.UTF-8", "--frobnicate", 2, "", "vatconv: άγνωστη επιλογή --frobnicate"},
        {"LANG=C", "--headless extra", 2, "", "unknown option extra"},
        {"LANG=C", "--headless --keys", 2, "", "vatconv: the option --keys needs a file name"},
        {"LANG=el_GR.UTF-8", "--headless --keys", 2, "", "vatconv: η επιλογή --keys θέλει όνομα αρχείου"},
        {"LANG=C", "--headless --keys " + dir + "/missing.keys", 2, "", "missing.keys"},
        {"LANG=C", "--headless --keys " + dir + "/bad.keys", 2, "", "Nonsense"},
        {"LANG=C", "--headless --keys " + dir, 2, "", "is a directory, not a file"},
        {"LANG=el_GR.UTF-8", "--headless --keys " + dir, 2, "", "είναι κατάλογος"},
    };
    for (const auto& c : cases) {
        // LC_ALL overrides LC_MESSAGES, which overrides LANG, so all three inherited values are
        // dropped before the case sets its own; otherwise the caller's LC_ALL would decide the
        // language. Input from /dev/null keeps a run from waiting on the terminal.
        const std::string cmd = "cd " + dir + " && env -u LC_ALL -u LC_MESSAGES -u LANG " + c.locale + " " +
                                VATCONV_BIN + " " + c.args + " >" + dir + "/out 2>" + dir + "/err </dev/null";
        // This is a wait status, not the exit code: WEXITSTATUS has a meaning only once WIFEXITED
        // has been found true.
        const int status = std::system(cmd.c_str());
        // The same arguments occur under several locales, so a failure message needs the locale as
        // well to identify its case.
        SCOPED_TRACE(c.locale);
        ASSERT_TRUE(WIFEXITED(status)) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args;
        EXPECT_NE(Slurp(dir + "/out").find(c.out), std::string::npos) << c.args << "\n" << Slurp(dir + "/out");
        EXPECT_NE(Slurp(dir + "/err").find(c.err), std::string::npos) << c.args << "\n" << Slurp(dir + "/err");
    }
    std::filesystem::remove_all(dir);
}

// Without SYSTEM.UIO in the directory the console start-up stops the
// program with exit code 1 after its box.
TEST(CommandLine, MissingSystemRecordEndsWithOne) {
    const std::string dir = std::filesystem::temp_directory_path() / ("vc_nosys_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/k.keys") << "{Dump}{Enter}";
    // The script and the dump have relative names, so they resolve in the scratch directory only
    // because of the cd in front.
    const std::string cmd = "cd " + dir + " && " + VATCONV_BIN + " --headless --keys k.keys --dump-screen screen.txt" +
                            " >/dev/null 2>&1 </dev/null";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(Slurp(dir + "/screen.txt").find("SYSTEM.UIO"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// Screens asked for and lost (a full disk, /dev/full) fail the run: a
// message that names the file and the cause and a non-zero exit code, where
// the run would otherwise end with 0.
TEST(CommandLine, ScreenDumpsThatCannotBeWrittenFailTheRun) {
    const std::string dir = std::filesystem::temp_directory_path() / ("vc_dumps_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Start-up must get past the check that ends the previous test with 1, so the admin program
    // first sets up a directory to run in.
    ASSERT_EQ(std::system((std::string(VATCONV_ADMIN_BIN) + " init " + dir + "/inst --key K >/dev/null 2>&1").c_str()),
              0);
    std::ofstream(dir + "/k.keys") << "{Dump}{Esc}";
    // The first case is the control: the same keys with a writable target end with 0. /dev/full
    // opens normally but refuses writes as a full disk would, while the directory "none" is never
    // made, so there the open itself fails.
    struct Case {
        std::string dump;
        int code;
        std::string err;
    } cases[] = {
        {dir + "/screens.txt", 0, ""},
        {"/dev/full", 2, "οι εικόνες της οθόνης δεν γράφτηκαν στο /dev/full: ο δίσκος γέμισε"},
        {dir + "/none/x", 2, "δεν ανοίγει το αρχείο " + dir + "/none/x: ο κατάλογός του δεν υπάρχει"},
    };
    for (const auto& c : cases) {
        // The run starts inside inst, so the script one level up is ../k.keys. LC_ALL selects the
        // Greek in which the expected messages are written.
        const std::string cmd = "cd " + dir + "/inst && LC_ALL=el_GR.UTF-8 " + VATCONV_BIN +
                                " --headless --keys ../k.keys --dump-screen " + c.dump + " >/dev/null 2>" + dir +
                                "/err </dev/null";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.dump;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.dump << "\n" << Slurp(dir + "/err");
        EXPECT_NE(Slurp(dir + "/err").find(c.err), std::string::npos) << Slurp(dir + "/err");
    }
    EXPECT_NE(Slurp(dir + "/screens.txt").find("----"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
