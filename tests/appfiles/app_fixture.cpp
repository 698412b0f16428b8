/*
 * Gives a test its own temporary directory, mapped as drive C:, with a company directory inside
 * and the libraries' shared state reset. File specifiers go through Path to a C: path and through
 * HostPath to the real one, which the file helpers use. The console is shared state: Keys replaces
 * it, and the screen readers look at whichever is installed.
 */
#include "app_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "appfiles/state.h"
#include "appfiles/upgrade_chain.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "core/core_state.h"
#include "core/cp737.h"
#include "dialogs/state.h"
#include "platform/headless_console.h"
#include "platform/key_script.h"
#include "platform/platform_state.h"
#include "records/records_state.h"
#include "records/userfields_files.h"
#include "shell/shell_state.h"

namespace vc::appfiles::test {

namespace fs = std::filesystem;

// company_ is read here for both the directory and the console state, so a derived fixture sets it
// before calling this. The resets come before the settings, so that a test starts with the values
// set here.
void AppFixture::SetUp() {
    char tmpl[] = "/tmp/vc_appfiles_XXXXXX";
    // mkdtemp writes the name it chose over the X's, so the template must be a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    hostDir_ = std::string(tmpl) + "/";
    char sub[8];
    std::snprintf(sub, sizeof sub, "%03d", company_);
    fs::create_directories(hostDir_ + sub);
    ResetCore();
    platform::ResetPlatform();
    // Installs a console even for tests that never type. hostDir_ is already set, so its dumps
    // have a file to go to.
    Keys("");
    console::ResetConsoleState();
    dialogs::ResetDialogsState();
    records::ResetRecords();
    records::ResetUserFields();
    shell::ResetShell();
    ResetAppFiles();
    ResetVersionSteps();
    setenv("VATCONV_DRIVES", ("C=" + hostDir_).c_str(), 1);
    console::Sys().SetBaseDirectory("C:\\");
    console::Sys().SetCompanyNumber(static_cast<std::int16_t>(company_));
    console::Sys().SetAccessLevel(-2);
    console::Sys().SetFormsDirectory(std::string(VATCONV_BUILD_DIR) + "/forms/");
}

void AppFixture::TearDown() {
    std::error_code ec;
    fs::remove_all(hostDir_, ec);
    unsetenv("VATCONV_DRIVES");
}

void AppFixture::Keys(std::string_view script) {
    platform::DumpSink sink;
    if (!hostDir_.empty()) {
        // Opening with trunc empties the file, so Dumps gives only the screens since the last call
        // of Keys.
        std::ofstream(hostDir_ + "dumps.txt", std::ios::trunc);
        sink = platform::DumpSink::ToFile(hostDir_ + "dumps.txt");
    }
    platform::SetConsole(std::make_unique<platform::HeadlessConsole>(platform::ParseKeyScript(script), sink));
}

std::string AppFixture::Path(std::string_view spec) const { return console::ResolveFileSpec(spec); }

std::string AppFixture::HostPath(std::string_view spec) const {
    std::string p = Path(spec);
    // C:\001\X.DAT becomes hostDir_ followed by 001/X.DAT; hostDir_ already ends in a slash.
    if (p.rfind("C:\\", 0) == 0) p = hostDir_ + p.substr(3);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

void AppFixture::WriteHostFile(std::string_view spec, const std::string& bytes) const {
    std::ofstream(HostPath(spec), std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string; HostExists tells the two apart.
std::string AppFixture::ReadHostFile(std::string_view spec) const {
    std::ifstream in(HostPath(spec), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool AppFixture::HostExists(std::string_view spec) const { return fs::exists(HostPath(spec)); }

std::string AppFixture::StatusText() const {
    platform::Cell cells[platform::kScreenCols];
    platform::Console().ReadCells(0, 24, cells, platform::kScreenCols);
    std::string s;
    for (const auto& c : cells) s += static_cast<char>(c.ch);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::string AppFixture::ScreenText() const {
    // The cast is unchecked and holds because Keys installs a HeadlessConsole.
    return static_cast<const platform::HeadlessConsole&>(platform::Console()).ScreenText();
}

std::string AppFixture::Dumps() const {
    std::ifstream in(hostDir_ + "dumps.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Utf8(std::string_view cp) {
    std::string out;
    // The byte must be unsigned to index the table: letters lie at 0x80 and above.
    for (unsigned char c : cp) {
        const char32_t u = kCp737ToUnicode[c];
        if (u < 0x80)
            out += static_cast<char>(u);
        else if (u < 0x800) {
            // Capital alpha, U+0391, becomes 0xCE 0x91.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

}  // namespace vc::appfiles::test
