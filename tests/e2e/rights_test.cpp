// Who may do what, through the programs users run: service keys only from
// the administrator's file, keys kept off command lines, the installation
// record closed to others, and no clock from the environment.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "conv_support.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "screens_support.h"
#include "shell/installation.h"

namespace vc::admin::test {
namespace {

namespace fs = std::filesystem;

// Starts the built vatconv, vatconv-admin and sh_start as separate processes and judges them by
// exit code, Greek messages, dumped screens, and the bytes and mode bits of the files they leave.
// Within a test the steps build on one another: a key set by one run is what the next run logs in
// with, refuses or removes, so their order matters. Input reaches a program as a key script, as
// piped standard input or through a pseudo-terminal, since how a key arrives is part of what is
// checked. Environment settings are process-wide state that child programs inherit, which is why
// they are tied to a scope.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: a regular
// file's 0100600 becomes 0600. When stat fails the expectation is recorded and the result is 0.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A file that is missing or cannot be opened gives an empty string, not a failure, so a check that
// some text is absent also holds for such a file.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A variable of the environment the programs started from here inherit,
// for the lifetime of the object.
struct Setting {
    Setting(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    // Unsets the variable instead of putting back an earlier value. The name is kept as a bare
    // pointer, so it must outlive the object, as a string literal does.
    ~Setting() { ::unsetenv(name_); }
    const char* name_;
};

// The same key at three login attempts, then a dump of the screen that follows the third and an
// Enter to leave it.
const std::string kRefusedThrice = "SERV1{Enter}SERV1{Enter}SERV1{Enter}{Dump}{Enter}";

TEST_F(ConvRun, AServiceKeyFromTheEnvironmentIsRefusedOneFromTheAdministratorsFileWorks) {
    MakeCompany();
    {
        // The inner block removes the variable before the key file is made, so the login that
        // succeeds further down owes nothing to the environment.
        const Setting keys("VATCONV_SERVICE_KEYS", "SERV1,SERV2,SERV3");
        const ProgramRun run = Run(kRefusedThrice);
        EXPECT_EQ(run.rc, 4) << run.err;  // the login was refused
        EXPECT_TRUE(run.Shows("Απαγορευμένη προσπέλαση")) << "the environment's key is no key";
    }

    // "--key -" reads the key from standard input. Without --set the key goes to set 1, as the
    // expected message says.
    const RunResult set = RunAdminInput({"service-key", Dir(), "1", "--key", "-"}, "SERV1\n");
    ASSERT_EQ(set.rc, 0) << set.err;
    EXPECT_TRUE(Has(set.out, "Κλειδί υπηρεσίας 1 του συνόλου 1: ορίστηκε")) << set.out;
    const std::string file = Dir() + "/SYS/SERVICE.KEY";
    EXPECT_EQ(ModeOf(file), 0600u);
    const std::string stored = Slurp(file);
    // The line starts with the numbers of the set and the key, both 1 here, followed by the hash;
    // $y$ is the crypt prefix for yescrypt.
    EXPECT_TRUE(Has(stored, "1 1 $y$")) << stored;
    EXPECT_FALSE(Has(stored, "SERV1")) << "the file holds a hash, not the key";
    const RunResult list = RunAdmin({"service-key", Dir()});
    EXPECT_EQ(list.rc, 0) << list.err;
    EXPECT_TRUE(Has(list.out, "σύνολο 1: 1 ορισμένο 2 - 3 -")) << list.out;

    // Typed in lower case although it was set as SERV1: the login must accept either case.
    const ProgramRun service = Run("serv1{Enter}{F6}1{Enter}{Dump}{Esc}{Esc}{Esc}");
    EXPECT_EQ(service.rc, 0) << service.err;
    ASSERT_FALSE(service.screens.empty());
    EXPECT_TRUE(Has(service.screens[0], "│Στ:05/-1│")) << "service operator -1: " << service.screens[0];

    // Made writable by the group, the file is taken by nobody, and each
    // program says why (vatconv, whose keys come from a script here, at
    // the end on standard error).
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    const ProgramRun loose = Run(kRefusedThrice);
    EXPECT_EQ(loose.rc, 4) << loose.err;
    EXPECT_TRUE(Has(loose.err, "ΠΡΟΣΟΧΗ : Τα κλειδιά υπηρεσίας δεν διαβάστηκαν.")) << loose.err;
    EXPECT_TRUE(Has(loose.err, "μπορούν να το γράψουν κι άλλοι χρήστες")) << loose.err;
    EXPECT_TRUE(loose.Shows("Απαγορευμένη προσπέλαση"));
    const RunResult check = RunAdmin({"check", Dir()});
    EXPECT_EQ(check.rc, 1);
    EXPECT_TRUE(Has(check.err, "SYS/SERVICE.KEY: 0660: τα προγράμματα δεν δέχονται")) << check.err;
    const RunResult listLoose = RunAdmin({"service-key", Dir()});
    EXPECT_EQ(listLoose.rc, 1);
    EXPECT_TRUE(Has(listLoose.err, "άλλοι χρήστες")) << listLoose.err;

    // Set again, the file is written afresh and closed; removing the last
    // key removes the file.
    const RunResult again = RunAdminInput({"service-key", Dir(), "2", "--set", "2", "--key", "-"}, "ALT2\n");
    ASSERT_EQ(again.rc, 0) << again.err;
    EXPECT_TRUE(Has(again.err, "γράφεται από την αρχή")) << again.err;
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(RunAdmin({"check", Dir()}).rc, 0);
    // The command named only key 2 of set 2, so key 1 of set 1 could appear here only if it had
    // been read from the refused file.
    EXPECT_FALSE(Has(Slurp(file), "1 1 ")) << "a key of the refused file is not carried over";
    // Key 2 of set 2 is the only one left, so taking it away leaves nothing to store and the file
    // must go.
    const RunResult removed = RunAdmin({"service-key", Dir(), "2", "--set", "2", "--remove"});
    EXPECT_EQ(removed.rc, 0) << removed.err;
    EXPECT_FALSE(fs::exists(file));
    // In order: a key number out of range, a set that is refused, no key number, two options that
    // exclude each other, and a key that is not set. The last relies on the removal above having
    // left no keys.
    for (const auto& [args, says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"service-key", Dir(), "4"}, "1 έως 3"},
             {{"service-key", Dir(), "1", "--set", "3", "--remove"}, "--set"},
             {{"service-key", Dir(), "--remove"}, "ποιο κλειδί"},
             {{"service-key", Dir(), "1", "--key", "-", "--remove"}, "όχι και τα δύο"},
             {{"service-key", Dir(), "3", "--remove"}, "δεν έχει οριστεί· τίποτα δεν άλλαξε"},
         }) {
        const RunResult r = RunAdminInput(args, "K\n");
        EXPECT_EQ(r.rc, 1) << args.back();
        EXPECT_TRUE(Has(r.err, says)) << r.err;
    }
}

TEST_F(ConvRun, TheProgramsUsersRunTakeNoClockFromTheEnvironment) {
    MakeCompany();
    // The event log on.
    {
        // Opening for both reading and writing keeps the existing contents; writing alone would
        // truncate the file.
        std::fstream uio(Dir() + "/SYSTEM.UIO", std::ios::in | std::ios::out | std::ios::binary);
        uio.seekg(9);
        const int b = uio.get();
        // The read moved the position the stream shares between reading and writing to 10, so it
        // is set back to 9. The OR keeps the other bits of the byte: 0x01 would become 0x09. The
        // block's end closes the stream, so the byte is written before a program reads it.
        uio.seekp(9);
        uio.put(static_cast<char>(b | 0x08));
    }
    // Both stay set until the test ends, so sh_start below inherits the same values as vatconv
    // here.
    const Setting rule("VORNDATE", "0"), clock("VATCONV_CLOCK", "1965-03-01 10:00");
    const std::string badDate = "Λανθασμένη Ημερομηνία Υπολογιστή";
    const ProgramRun run = Run("{Dump}ΚΛΕΙΔΙ{Enter}{Dump}{Esc}{Esc}");
    EXPECT_EQ(run.rc, 0) << run.err;
    for (const std::string& s : run.screens) EXPECT_FALSE(Has(s, badDate)) << s;
    EXPECT_TRUE(run.Shows("Προσπέλαση Χρήστη : 0"));
    const std::string log = Slurp(Dir() + "/SYS/VORNEKAS.ERR");
    // The year is read from the second 128-byte record, so two must be there before the pointer is
    // moved.
    ASSERT_GE(log.size(), 2u * 128u);
    // The top seven bits of the date word count years from 1900: 2024 is stored as 124, and 124 <<
    // 9 is 0xF800. Had the 1965 clock been taken, the result would be 1965 and the next check
    // would fail.
    const int year = 1900 + (GetU16(reinterpret_cast<const std::uint8_t*>(log.data()) + 128, 2) >> 9);
    EXPECT_GT(year, 2020) << "the event log has the computer's date";

    // The test build of the same sources honours it.
    const std::string keys = File("clock.keys"), screens = File("clock.screens");
    // The temporary stream is closed at the end of the statement, so the key script is complete
    // before the command reads it.
    std::ofstream(keys) << "{Dump}{Enter}";
    const std::string cmd = "cd '" + Dir() + "' && '" + VATCONV_BUILD_DIR + "/sh_start' --headless --keys '" + keys +
                            "' --dump-screen '" + screens + "' </dev/null >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    KeepScreens(screens);
    EXPECT_TRUE(Has(Slurp(screens), badDate)) << Slurp(screens);
}

// vatconv-admin in a pseudo-terminal: what it printed, and its exit code.
struct TerminalRun {
    // Standard output, standard error and anything the terminal echoes, mixed in order of arrival.
    std::string seen;
    int rc = -1;
};

TerminalRun RunInTerminal(const std::vector<std::string>& args, const std::vector<std::string>& answers) {
    int master = -1;
    // The child gets the terminal's other end as its standard streams and controlling terminal, so
    // the program can ask for a key as it would ask a user.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(VATCONV_ADMIN_BIN)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::unsetenv("TASK");
        ::setenv("LC_ALL", "el_GR.UTF-8", 1);  // the Greek prompts, as RunAdmin's runs
        ::execv(VATCONV_ADMIN_BIN, argv.data());
        ::_exit(127);
    }
    TerminalRun r;
    std::size_t next = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool late = false;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if ((late = std::chrono::steady_clock::now() > deadline)) break;
        // The short timeout brings the loop back to the deadline check even when the program
        // prints nothing.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(master, buf, sizeof buf);
        // On Linux reading the master fails once the child's side is closed, so an error here is
        // the usual end of a run.
        if (n <= 0) break;
        r.seen.append(buf, static_cast<std::size_t>(n));
        // Each answer goes when its prompt (the next ": ") has come.
        std::size_t prompts = 0;
        // Prompts are counted afresh over all the text so far, because one may be split between
        // two reads. The search compares bytes, so the capitalised form needs its own loop.
        for (std::size_t at = r.seen.find("κλειδί: "); at != std::string::npos; at = r.seen.find("κλειδί: ", at + 1))
            ++prompts;
        for (std::size_t at = r.seen.find("Κλειδί: "); at != std::string::npos; at = r.seen.find("Κλειδί: ", at + 1))
            ++prompts;
        // With one prompt seen only answers[0] goes out; answers[1] waits until the count is 2.
        // The carriage return is what the Enter key sends.
        while (next < answers.size() && next < prompts) {
            const std::string line = answers[next++] + "\r";
            if (::write(master, line.data(), line.size()) < 0) break;
        }
    }
    int status = 0;
    // Must come before waitpid, which would otherwise block on a program still waiting for input.
    // A killed program has not exited normally, so its rc is -1.
    if (late) ::kill(pid, SIGKILL);  // still waiting for an answer it never got
    ::waitpid(pid, &status, 0);
    ::close(master);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The record holds keys in code page 737; they are converted to UTF-8 to compare with the literals
// here. A record that does not decode gives "?", which matches none of the expected keys.
std::string OperatorKey(const std::string& dir, int n) {
    const std::string bytes = Slurp(dir + "/SYS/KVT.SYS");
    shell::InstallationRecord rec;
    if (!shell::DecodeInstallation(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), rec)) return "?";
    return Cp737ToUtf8(rec.OperatorKey(n));
}

// The login takes the service keys first, then the operators in order: a
// key somebody has already would log its new owner in as the old one (or
// as the service operator), so it is refused wherever a key is set.
TEST_F(AdminTest, AKeySomebodyHasAlreadyIsRefusedWhereverAKeyIsSet) {
    MakeCompany();
    ASSERT_EQ(RunAdminInput({"operator", Dir(), "3", "--key", "-"}, "DUPK\n").rc, 0);
    ASSERT_EQ(RunAdminInput({"service-key", Dir(), "1", "--key", "-"}, "SERVA\n").rc, 0);
    // Both files that hold keys are taken together, so one comparison after the loop shows that
    // none of the refused commands changed either.
    const auto files = [this] { return Slurp(Dir() + "/SYS/KVT.SYS") + Slurp(Dir() + "/SYS/SERVICE.KEY"); };
    const std::string before = files();
    struct Case {
        std::vector<std::string> args;
        std::string key, says;
    };
    // The keys collide in both directions between operators and service keys, and within each
    // kind. "serva" and "dupk" show that a difference of case does not make a key new, and the
    // first case also gives a name, which must not be stored either.
    for (const Case& c : std::vector<Case>{
             {{"operator", Dir(), "4", "--name", "ΤΕΣΤ4"}, "DUPK", "το έχει ήδη ο χειριστής 3"},
             {{"operator", Dir(), "5"}, "ΚΛΕΙΔΙ", "το έχει ήδη ο χειριστής 0"},
             {{"operator", Dir(), "6"}, "serva", "είναι κλειδί υπηρεσίας"},
             {{"service-key", Dir(), "2"}, "dupk", "το έχει ο χειριστής 3"},
             {{"service-key", Dir(), "2"}, "SERVA", "το έχει ήδη το κλειδί υπηρεσίας 1 του συνόλου 1"},
         }) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--key", "-"});
        const RunResult r = RunAdminInput(args, c.key + "\n");
        EXPECT_EQ(r.rc, 1) << c.args[0] << " " << c.key;
        EXPECT_TRUE(Has(r.err, c.says) && Has(r.err, "τίποτα δεν άλλαξε")) << r.err;
    }
    EXPECT_EQ(files(), before) << "a refused key changed a file";
    const RunResult own = RunAdminInput({"operator", Dir(), "3", "--key", "-"}, "DUPK\n");
    EXPECT_EQ(own.rc, 0) << "an operator's own key is no other's: " << own.err;
    EXPECT_TRUE(Has(own.out, "Χειριστής 3: το κλειδί ορίστηκε")) << own.out;
}

TEST_F(AdminTest, KeysStayOffCommandLinesAndTheInstallationRecordIsClosedToOthers) {
    ::umask(022);
    MakeCompany();
    EXPECT_EQ(ModeOf(Dir() + "/SYS/KVT.SYS"), 0600u) << "other users would decode the keys";
    // 0666 less the umask 022 is 0644. The installation record above is held tighter than this
    // umask alone would make it.
    EXPECT_EQ(ModeOf(Dir() + "/SYSTEM.UIO"), 0644u) << "without a group the umask decides the rest";

    const RunResult visible = RunAdmin({"operator", Dir(), "1", "--key", "ΑΝΝΑ"});
    EXPECT_EQ(visible.rc, 0) << visible.err;
    EXPECT_TRUE(Has(visible.err, "το βλέπουν όλοι οι χρήστες του μηχανήματος (ps)")) << visible.err;
    EXPECT_EQ(OperatorKey(Dir(), 1), "ΑΝΝΑ");
    const RunResult piped = RunAdminInput({"operator", Dir(), "1", "--key", "-"}, "ΜΑΡΙΑ\n");
    EXPECT_EQ(piped.rc, 0) << piped.err;
    // Empty standard error shows that the warning about ps belongs to keys given as arguments, not
    // to piped ones.
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(OperatorKey(Dir(), 1), "ΜΑΡΙΑ");
    const RunResult none = RunAdmin({"operator", Dir(), "1"});
    EXPECT_EQ(none.rc, 1);
    EXPECT_TRUE(Has(none.err, "--key -")) << none.err;

    // Asked on the terminal, twice, without echo.
    const TerminalRun asked = RunInTerminal({"operator", Dir(), "2"}, {"ΠΕΤΡΟΣ", "ΠΕΤΡΟΣ"});
    EXPECT_EQ(asked.rc, 0) << asked.seen;
    EXPECT_TRUE(Has(asked.seen, "Ξανά το κλειδί: ")) << asked.seen;
    // An echo would come back through the master and land in the collected text, so its absence
    // there shows that echo was off.
    EXPECT_FALSE(Has(asked.seen, "ΠΕΤΡΟΣ")) << "the key was echoed: " << asked.seen;
    EXPECT_EQ(OperatorKey(Dir(), 2), "ΠΕΤΡΟΣ");
    const TerminalRun slip = RunInTerminal({"operator", Dir(), "2"}, {"ΠΑΥΛΟΣ", "ΠΑΥΛΟ"});
    EXPECT_EQ(slip.rc, 1);
    EXPECT_TRUE(Has(slip.seen, "διαφέρουν")) << slip.seen;
    EXPECT_EQ(OperatorKey(Dir(), 2), "ΠΕΤΡΟΣ") << "a slip changes nothing";

    // A record opened to others is a fault of the check.
    ASSERT_EQ(::chmod((Dir() + "/SYS/KVT.SYS").c_str(), 0644), 0);
    const RunResult check = RunAdmin({"check", Dir()});
    EXPECT_EQ(check.rc, 1);
    EXPECT_TRUE(Has(check.err, "SYS/KVT.SYS: 0644: κάθε χρήστης του μηχανήματος διαβάζει τα κλειδιά")) << check.err;
    EXPECT_TRUE(Has(check.out, "δεν ανήκει σε ομάδα")) << check.out;
    EXPECT_EQ(RunAdminInput({"operator", Dir(), "0", "--key", "-"}, "ΚΛΕΙΔΙ\n").rc, 0);
    // The rewrite takes the bits of others from 0644 and leaves the group's read bit, hence 0640
    // and not the 0600 of a new record.
    EXPECT_EQ(ModeOf(Dir() + "/SYS/KVT.SYS"), 0640u) << "rewritten, the record is closed to others again";
    ASSERT_EQ(::chmod((Dir() + "/DATA").c_str(), 0777), 0);
    const RunResult open = RunAdmin({"check", Dir()});
    EXPECT_EQ(open.rc, 1);
    EXPECT_TRUE(Has(open.err, "DATA: 0777: μπορεί να το αλλάξει κάθε χρήστης")) << open.err;
}

}  // namespace
}  // namespace vc::admin::test
