/*
 * KeepScreens does the copying, while NoteScreens and KeepScreensOf carry a dump file's name from
 * the start of a run to the wait for it. The two share one map from pid to file, and an entry
 * leaves it on its first use, so a pid the system hands out again cannot bring back an old file.
 * The maps have no lock, so calls belong on one thread.
 */
#include "screens_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace vc::admin::test {

namespace fs = std::filesystem;

void KeepScreens(const std::string& dumpFile) {
    const char* dir = std::getenv("VATCONV_TEST_SCREENS_DIR");
    if (dir == nullptr || *dir == '\0') return;
    std::string name = program_invocation_short_name;
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name += std::string(".") + info->test_suite_name() + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    static std::map<std::string, int> runs;
    char number[16];
    std::snprintf(number, sizeof number, "-%03d", ++runs[name]);
    std::error_code ec;
    // A failure here goes unreported at first: the later calls overwrite ec, and the copy then
    // fails with its own error.
    fs::create_directories(dir, ec);
    if (!fs::exists(dumpFile, ec)) return;
    fs::copy_file(dumpFile, fs::path(dir) / (name + number + ".screens"), fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << "copying " << dumpFile << " into " << dir << ": " << ec.message();
}

namespace {
std::map<int, std::string>& Noted() {
    static std::map<int, std::string> noted;
    return noted;
}
}  // namespace

void NoteScreens(int pid, const std::string& dumpFile) { Noted()[pid] = dumpFile; }

void KeepScreensOf(int pid) {
    const auto it = Noted().find(pid);
    if (it == Noted().end()) return;
    // A copy, since the erase destroys the string in the map.
    const std::string file = it->second;
    Noted().erase(it);
    KeepScreens(file);
}

}  // namespace vc::admin::test
