// Runs vatconv-admin as a child process in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vc::admin::test {

struct RunResult {
    int rc = -1;
    std::string out, err;
};

// Environment additions of a run, as NAME=value.
using Env = std::vector<std::string>;

// Starts vatconv-admin with the arguments (and env), without waiting;
// standard input is inFile ("" = nothing). It runs in a Greek locale
// (LC_ALL) unless env names a locale setting.
int StartAdmin(const std::vector<std::string>& args, const Env& env, const std::string& outFile,
               const std::string& errFile, const std::string& inFile = "");
// Waits for a started run.
RunResult WaitAdmin(int pid, const std::string& outFile, const std::string& errFile);
RunResult RunAdmin(const std::vector<std::string>& args, const Env& env = {});
// The same with this text on standard input.
RunResult RunAdminInput(const std::vector<std::string>& args, const std::string& input, const Env& env = {});

class AdminTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Dir() const { return dir_; }          // the installation directory
    std::string File(const std::string& name) const;  // a file in the scratch directory
    void Write(const std::string& name, const std::string& text) const;
    // init with the key and company 1 with the extra arguments; asserts both work.
    void MakeCompany(const std::vector<std::string>& companyArgs = {});
    // The rows of export-items (header first), each split into fields.
    std::vector<std::vector<std::string>> Export(int company = 1);

    std::string scratch_, dir_;
};

}  // namespace vc::admin::test
