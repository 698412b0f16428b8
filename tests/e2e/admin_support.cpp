/*
 * Launches the admin program with fork and exec and hands its exit code and captured output back
 * to the tests. Output travels through files: StartAdmin points the child's descriptors at them,
 * and WaitAdmin reads them back once the child has ended. RunAdmin and RunAdminInput join the two
 * steps over temporary names. The fixture's MakeCompany and Export build on RunAdmin, working on
 * an installation path that SetUp must have set first.
 */
#include "admin_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "admin/csv.h"

namespace vc::admin::test {

namespace fs = std::filesystem;

namespace {
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

int StartAdmin(const std::vector<std::string>& args, const Env& env, const std::string& outFile,
               const std::string& errFile, const std::string& inFile) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(inFile.empty() ? "/dev/null" : inFile.c_str(), O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::unsetenv("TASK");
        // The tool speaks the locale's language; the tests read its Greek
        // unless they name a locale of their own.
        ::unsetenv("LANGUAGE");
        ::setenv("LC_ALL", "el_GR.UTF-8", 1);
        // LC_ALL overrides LANG and the other LC_ variables, so the Greek default has to go before
        // a test's own locale can count. With LC_ALL=C in env, it is unset here and set again by
        // the next loop, which is why that loop comes second.
        for (const std::string& e : env) {
            if (e.rfind("LC_", 0) == 0 || e.rfind("LANG=", 0) == 0) ::unsetenv("LC_ALL");
        }
        // putenv keeps the pointer instead of copying, so the strings must stay alive until execv;
        // env does.
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv{const_cast<char*>(VATCONV_ADMIN_BIN)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VATCONV_ADMIN_BIN, argv.data());
        ::_exit(127);
    }
    return pid;
}

RunResult WaitAdmin(int pid, const std::string& outFile, const std::string& errFile) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult r;
    // Death by signal maps to 128 plus its number, as shells do: signal 11 gives 139. A failed
    // execv shows up as 127.
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(outFile);
    r.err = Slurp(errFile);
    return r;
}

RunResult RunAdmin(const std::vector<std::string>& args, const Env& env) {
    // mkstemp creates the file, which reserves the unique name that the .out and .err paths are
    // built on.
    char tmpl[] = "/tmp/vc_admin_run_XXXXXX";
    const int fd = ::mkstemp(tmpl);
    ::close(fd);
    const std::string out = std::string(tmpl) + ".out", err = std::string(tmpl) + ".err";
    RunResult r = WaitAdmin(StartAdmin(args, env, out, err), out, err);
    fs::remove(tmpl);
    fs::remove(out);
    fs::remove(err);
    return r;
}

RunResult RunAdminInput(const std::vector<std::string>& args, const std::string& input, const Env& env) {
    char tmpl[] = "/tmp/vc_admin_run_XXXXXX";
    const int fd = ::mkstemp(tmpl);
    ::close(fd);
    // The temporary stream closes at the end of this statement, so the input is on disk before the
    // child opens it.
    std::ofstream(tmpl, std::ios::binary) << input;
    const std::string out = std::string(tmpl) + ".out", err = std::string(tmpl) + ".err";
    RunResult r = WaitAdmin(StartAdmin(args, env, out, err, tmpl), out, err);
    fs::remove(tmpl);
    fs::remove(out);
    fs::remove(err);
    return r;
}

void AdminTest::SetUp() {
    char tmpl[] = "/tmp/vc_adm_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    scratch_ = tmpl;
    // The directory is not created here. It sits below the scratch directory, so files made by
    // Write stay outside the installation.
    dir_ = scratch_ + "/inst";
}

void AdminTest::TearDown() {
    // With an error code, remove_all reports a failed cleanup without throwing.
    std::error_code ec;
    fs::remove_all(scratch_, ec);
}

std::string AdminTest::File(const std::string& name) const { return scratch_ + "/" + name; }

void AdminTest::Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
}

void AdminTest::MakeCompany(const std::vector<std::string>& companyArgs) {
    const RunResult init = RunAdmin({"init", dir_, "--key", "ΚΛΕΙΔΙ"});
    // A failed assertion returns from this helper, so company is not run after a failed init.
    ASSERT_EQ(init.rc, 0) << init.err;
    std::vector<std::string> args{"company", dir_, "1"};
    args.insert(args.end(), companyArgs.begin(), companyArgs.end());
    const RunResult company = RunAdmin(args);
    ASSERT_EQ(company.rc, 0) << company.err;
}

std::vector<std::vector<std::string>> AdminTest::Export(int company) {
    const RunResult r = RunAdmin({"export-items", dir_, std::to_string(company)});
    EXPECT_EQ(r.rc, 0) << r.err;
    std::vector<CsvRecord> recs;
    CsvError err;
    EXPECT_TRUE(ParseCsv(r.out, recs, &err)) << err.what;
    std::vector<std::vector<std::string>> rows;
    for (auto& rec : recs) rows.push_back(rec.fields);
    return rows;
}

}  // namespace vc::admin::test
