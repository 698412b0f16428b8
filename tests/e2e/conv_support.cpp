/*
 * Runs the program as a child process and hands back its exit code, dumped screens and error text.
 * Start writes the key script, forks and returns the pid at once; Wait blocks on that pid and
 * reads the files only after the exit. The tag names the files of a run, so Start and Wait must
 * get the same one, and runs that overlap need different tags. Run does both in turn under the
 * fixed tag "run". The item file is read back either as raw bytes or through the export.
 */
#include "conv_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "screens_support.h"

namespace vc::admin::test {

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A screen counts once its closing "----" line is read, and a piece after the last one is dropped:
// "a\n----\nb\n" gives the single screen "a\n".
std::vector<std::string> SplitScreens(const std::string& text) {
    std::vector<std::string> out;
    std::string screen;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "----") {
            out.push_back(screen);
            screen.clear();
        } else {
            screen += line + "\n";
        }
    }
    return out;
}

}  // namespace

bool ProgramRun::Shows(const std::string& text) const {
    for (const auto& s : screens)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

std::string Login(int company) { return "ΚΛΕΙΔΙ{Enter}{F6}" + std::to_string(company) + "{Enter}"; }

std::string Mapping(int oldCat, int newCat, const std::string& from, const std::string& to, const std::string& mask,
                    const std::string& set) {
    // An empty field still gets its Enter: Mapping(7, 9) gives 7{Enter}9{Enter} and then four bare
    // {Enter}.
    return std::to_string(oldCat) + "{Enter}" + std::to_string(newCat) + "{Enter}" + from + "{Enter}" + to + "{Enter}" +
           mask + "{Enter}" + (set.empty() ? "" : "{End}" + set) + "{Enter}";
}

void ConvRun::MakeItems(const std::string& csvRows, const std::vector<std::string>& companyArgs) {
    std::vector<std::string> args{"--capacity", "200", "--vat", "7=17", "--vat", "9=24"};
    args.insert(args.end(), companyArgs.begin(), companyArgs.end());
    MakeCompany(args);
    ImportItems(1, csvRows);
}

void ConvRun::ImportItems(int company, const std::string& csvRows) {
    Write("items.csv", "code,description,category,vat\n" + csvRows);
    const RunResult r = RunAdmin({"import-items", Dir(), std::to_string(company), File("items.csv")});
    ASSERT_EQ(r.rc, 0) << r.err;
}

int ConvRun::Start(const std::string& keys, int task, const std::string& tag) {
    const std::string keyFile = File(tag + ".keys");
    std::ofstream(keyFile, std::ios::binary) << keys;
    // Emptied before the fork, so that ScreensSoFar cannot take the screens of an earlier run
    // under this tag for those of the new one.
    std::ofstream(File(tag + ".screens"), std::ios::trunc);
    const std::string screens = File(tag + ".screens"), err = File(tag + ".err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A child that cannot start the program leaves by _exit, with 126 here or 127 after a
        // failed execl, and Wait hands that on as rc.
        if (::chdir(Dir().c_str()) != 0) ::_exit(126);
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::setenv("TASK", std::to_string(task).c_str(), 1);
        ::execl(VATCONV_BIN, VATCONV_BIN, "--headless", "--keys", keyFile.c_str(), "--dump-screen", screens.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    NoteScreens(pid, screens);
    return pid;
}

ProgramRun ConvRun::Wait(int pid, const std::string& tag) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProgramRun r;
    // A run ended by a signal has no exit code and gives -1.
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    KeepScreensOf(pid);
    r.screens = SplitScreens(Slurp(File(tag + ".screens")));
    r.err = Slurp(File(tag + ".err"));
    return r;
}

ProgramRun ConvRun::Run(const std::string& keys, int task) { return Wait(Start(keys, task, "run"), "run"); }

std::string ConvRun::ScreensSoFar(const std::string& tag) const { return Slurp(File(tag + ".screens")); }

std::string ConvRun::ItemFile(int company) const {
    char sub[8];
    std::snprintf(sub, sizeof sub, "%03d", company);
    return Slurp(Dir() + "/DATA/" + sub + "/FFEID1.DAT");
}

std::vector<std::string> ConvRun::Vats(int company) {
    std::vector<std::string> v;
    const auto rows = Export(company);
    // Row 0 is the header, so element 0 of the result is record 1.
    for (std::size_t i = 1; i < rows.size(); ++i) v.push_back(rows[i].at(5));
    return v;
}

}  // namespace vc::admin::test
