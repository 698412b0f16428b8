/*
 * Runs programs as child processes for the multihost tests and gives access to the files they
 * leave. StartAdmin and StartProgram build the command line and environment, Started forks and
 * sends the output to files, and Wait reaps the child and reads those files back. The tag names
 * these files, so programs running at the same time in one scratch directory need different tags.
 * The test bed is found through environment variables, and without them the functions that need it
 * return an empty or failing result. ReadAll serves local files, ReadShared those that another
 * host may be changing.
 */
#include "multihost/hosts_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "admin/csv.h"

namespace vc::multihost {

std::vector<std::string> Mounts() {
    std::vector<std::string> out;
    const char* v = std::getenv("VC_MOUNTS");
    if (v == nullptr) return out;
    std::stringstream in(v);
    std::string m;
    while (std::getline(in, m, ':'))
        if (!m.empty()) out.push_back(m);
    return out;
}

// Returns right after the fork. If the fork fails, pid_ is -1 and Wait returns a default Ended.
Started::Started(const std::string& scratch, const std::string& tag, const std::string& cwd,
                 const std::vector<std::string>& argv, const std::vector<std::string>& env)
    : out_(scratch + "/" + tag + ".out"), err_(scratch + "/" + tag + ".err") {
    pid_ = ::fork();
    if (pid_ == 0) {
        // Opened before the chdir, so a relative scratch path still means the parent's directory.
        const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // 126 marks a directory that could not be entered, 127 a program that could not be
        // started. _exit keeps the child from running the parent's exit handlers.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::unsetenv("TASK");
        // putenv keeps the pointer it is given, hence the copies.
        for (const std::string& e : env) ::putenv(::strdup(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
}

Ended Started::Wait(double seconds) {
    Ended e;
    // Also covers a second Wait. A pid of -1 must not reach waitpid or kill, where it stands for
    // many processes.
    if (pid_ <= 0) return e;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            e.inTime = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    // A child killed at the deadline gives 128 + 9 = 137, with inTime still false.
    e.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    e.out = ReadAll(out_);
    e.err = ReadAll(err_);
    return e;
}

namespace {
std::vector<std::string> TaskEnv(int task) {
    // The tests read the tools' Greek words.
    std::vector<std::string> env{"VATCONV_FORMS=" VATCONV_BUILD_DIR "/forms", "LC_ALL=el_GR.UTF-8"};
    if (task > 0) env.push_back("TASK=" + std::to_string(task));
    return env;
}
}  // namespace

Started StartAdmin(const std::string& scratch, const std::string& tag, const std::vector<std::string>& args, int task) {
    std::vector<std::string> argv{VATCONV_ADMIN_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return Started(scratch, tag, "", argv, TaskEnv(task));
}

// The tag is fixed, so each call overwrites the output files of the previous one in the same
// scratch directory.
Ended Admin(const std::string& scratch, const std::vector<std::string>& args, int task, double seconds) {
    return StartAdmin(scratch, "admin", args, task).Wait(seconds);
}

Started StartProgram(const std::string& scratch, const std::string& tag, const std::string& dir,
                     const std::string& keys, int task) {
    const std::string keyFile = scratch + "/" + tag + ".keys", screens = scratch + "/" + tag + ".screens";
    WriteAll(keyFile, keys);
    // Emptied first, so that polling Screens cannot pick up the dumps of an earlier run with this
    // tag.
    WriteAll(screens, "");
    return Started(scratch, tag, dir, {VATCONV_BIN, "--headless", "--keys", keyFile, "--dump-screen", screens},
                   TaskEnv(task));
}

std::vector<std::string> Screens(const std::string& scratch, const std::string& tag) {
    std::vector<std::string> out;
    std::istringstream in(ReadAll(scratch + "/" + tag + ".screens"));
    std::string line, screen;
    while (std::getline(in, line)) {
        if (line == "----") {
            out.push_back(screen);
            screen.clear();
        } else {
            screen += line + "\n";
        }
    }
    // Lines after the last "----" are dropped, so a screen still being written is not returned.
    return out;
}

std::string ReadShared(const std::string& path, std::size_t most) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return "";
    // What this host may still hold of the file goes first: its pages, and
    // the size its client last heard of.
    ::fsync(fd);
    // The fsync has to come first: POSIX_FADV_DONTNEED leaves dirty pages in the cache.
    struct statx sx;
    ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &sx);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::string out;
    char buf[65536];
    ssize_t n;
    while (out.size() < most && (n = ::read(fd, buf, std::min(sizeof buf, most - out.size()))) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so a program started next sees
    // the whole file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int ClientPid(int mount) {
    const char* bed = std::getenv("VC_BED");
    if (bed == nullptr) return -1;
    // A missing or empty pid file gives 0. Callers must check for a positive value, since kill
    // with 0 signals their own process group.
    return std::atoi(ReadAll(std::string(bed) + "/mount" + std::to_string(mount) + ".pid").c_str());
}

bool Remount(int mount) {
    const char* script = std::getenv("VC_BED_SCRIPT");
    if (script == nullptr) return false;
    const std::string cmd = std::string(script) + " --remount " + std::to_string(mount) + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string ItemsCsv(const std::vector<std::vector<std::string>>& rows) {
    std::string out = "code,description,category,vat\n";
    // Nothing is quoted, so fields must be free of commas, quotes and line breaks. A row with
    // fewer than four fields throws.
    for (const auto& r : rows) out += r.at(0) + "," + r.at(1) + "," + r.at(2) + "," + r.at(3) + "\n";
    return out;
}

std::vector<std::vector<std::string>> ParseExport(const std::string& csv) {
    std::vector<admin::CsvRecord> recs;
    admin::CsvError err;
    EXPECT_TRUE(admin::ParseCsv(csv, recs, &err)) << err.what;
    std::vector<std::vector<std::string>> rows;
    for (auto& rec : recs) rows.push_back(rec.fields);
    return rows;
}

std::int32_t RecordCount(const std::string& dataFile) {
    // The header's first bytes only, so that a test can look often while
    // other hosts write.
    const std::string head = ReadShared(dataFile, 4);
    // -1 tells an unreadable or short file from a count of 0.
    if (head.size() < 4) return -1;
    const auto b = reinterpret_cast<const unsigned char*>(head.data());
    // Little-endian: the bytes 2C 01 00 00 give 300. The top byte is widened as unsigned, so
    // shifting it cannot overflow an int.
    return static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace vc::multihost
