#include "shell/sh_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "console/state.h"
#include "core/core_state.h"
#include "platform/platform_state.h"
#include "shell/shell_settings.h"
#include "shell/shell_state.h"

namespace vc::shell::test {

void ShellFixture::SetUp() {
    ResetCore();
    platform::ResetPlatform();
    console::ResetConsoleState();
    ResetShell();
    char tmpl[] = "/tmp/shXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    MakeDir(root + "/SYS");
    MakeDir(root + "/DATA");
    console::Sys().SetSystemDirectory(root + "\\SYS\\");
    console::Sys().SetBaseDirectory(root + "\\DATA\\");
    Shell().appCode = "KVT";
    Shell().installationName = "KVT";
}

void ShellFixture::TearDown() {
    platform::ResetPlatform();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    ResetShell();
    console::ResetConsoleState();
    ResetCore();
}

std::vector<std::uint8_t> ShellFixture::ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void ShellFixture::WriteHostFile(const std::string& path, const void* data, std::size_t n) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

void ShellFixture::WriteHostText(const std::string& path, std::string_view text) {
    WriteHostFile(path, text.data(), text.size());
}

bool ShellFixture::HostExists(const std::string& path) { return std::filesystem::exists(path); }

void ShellFixture::MakeDir(const std::string& path) { ::mkdir(path.c_str(), 0755); }

void ShellFixture::BeWorkstation(int number) {
    auto& c = Core();
    c.multiUser = true;
    c.workstationNumber = static_cast<std::int16_t>(number);
    c.sharedOpenMode = 0x40;
    c.exclusiveOpenMode = 0x10;
}

void ShellFixture::SwitchLogOn() {
    auto& sys = console::Sys();
    sys.SetByte(kLogSwitchByte, sys.Byte(kLogSwitchByte) | kLogSwitchBit);
}

}  // namespace vc::shell::test
