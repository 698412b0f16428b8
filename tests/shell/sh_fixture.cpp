/*
 * Gives shell tests a clean program state and a small installation on disk. SetUp resets the
 * global state and makes a temporary root; BuildInstallation and AddCompany then fill it through
 * the program's own file writers, and TypeKeys installs a scripted console whose dumps land in the
 * same root. Program paths are written with backslashes and host paths with slashes, and both name
 * the same directories. The state is global to the process, so settings such as SetClock and
 * BeWorkstation must come after SetUp, which resets them.
 */
#include "shell/sh_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "console/state.h"
#include "core/core_state.h"
#include "core/cp737.h"
#include "dialogs/state.h"
#include "platform/clock.h"
#include "platform/headless_console.h"
#include "platform/key_script.h"
#include "platform/platform_state.h"
#include "shell/app_definition.h"
#include "shell/company_data.h"
#include "shell/installation_file.h"
#include "shell/service_keys.h"
#include "shell/shell_settings.h"
#include "shell/shell_state.h"

namespace vc::shell::test {

namespace {
// The conversion result is used unchecked, so the text must consist of characters that code page
// 737 has.
std::string Cp(std::string_view utf8) { return *Utf8ToCp737(utf8); }
}  // namespace

void ShellFixture::SetUp() {
    ResetCore();
    platform::ResetPlatform();
    platform::SetClockOverride(nullptr);
    console::ResetConsoleState();
    dialogs::ResetDialogsState();
    ResetShell();
    // mkdtemp writes the generated name over the X's, so the template has to be a writable array.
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
    platform::SetClockOverride(nullptr);
    // With an error code remove_all does not throw, even when a test has already called TearDown
    // itself and the root is gone.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    ResetShell();
    console::ResetConsoleState();
    ResetCore();
}

std::vector<std::uint8_t> ShellFixture::ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file; callers that
    // care check for it.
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

void ShellFixture::WriteServiceKeys(const std::vector<std::string>& set1, const std::vector<std::string>& set2) {
    ServiceKeySets sets;
    // A set has three slots; further keys are ignored, and an empty string leaves its slot unset
    // while the later ones keep their positions.
    for (std::size_t k = 0; k < set1.size() && k < 3; ++k)
        if (!set1[k].empty()) sets[0][k] = HashServiceKey(Cp(set1[k]));
    for (std::size_t k = 0; k < set2.size() && k < 3; ++k)
        if (!set2[k].empty()) sets[1][k] = HashServiceKey(Cp(set2[k]));
    const std::string path = SysPath("SERVICE.KEY");
    // The mode is set explicitly after writing because the umask decides it otherwise: a umask of
    // 002 would give 0664, which the shell refuses as writable by the group.
    WriteHostText(path, FormatServiceKeyFile(sets));
    ::chmod(path.c_str(), 0644);
    Shell().serviceKeysRead = false;
}

void ShellFixture::SwitchLogOn() {
    auto& sys = console::Sys();
    // The bit is added to the byte's present value so that the other switches in it stay as they
    // are.
    sys.SetByte(kLogSwitchByte, sys.Byte(kLogSwitchByte) | kLogSwitchBit);
}

void ShellFixture::BuildInstallation() {
    AppDefinition def;
    def.title = Cp("Αποθήκη");
    // Must agree with the KVT000.PGF that AddCompany writes, or the companies would not count as
    // using this application.
    def.definitionName = "KVT000";
    def.multiCompany = true;
    ASSERT_EQ(WriteAppDefinitionFile(root + "\\SYS\\KVT.APL", def), 0);

    InstallationRecord r = NewInstallationRecord();
    // The index is the operator number, which a login with this key gives as access level.
    r.SetOperatorKey(0, "MAIN");
    r.SetOperatorKey(2, "OPER2");
    r.SetOperatorName(2, Cp("ΝΙΚΟΣ"));
    ASSERT_EQ(WriteInstallationFile(root + "\\SYS\\KVT.SYS", r), 0);

    MakeDir(root + "/FORMS");
    for (const char* frm : {"FLSTART.FRM", "FL00.FRM"}) {
        // The forms are taken from the build directory, so they must have been built before these
        // tests run.
        const auto bytes = ReadHostFile(std::string(VATCONV_BUILD_DIR) + "/forms/" + frm);
        ASSERT_FALSE(bytes.empty()) << frm;
        WriteHostFile(root + "/FORMS/" + frm, bytes.data(), bytes.size());
    }
    console::Sys().SetFormsDirectory(root + "\\FORMS\\");
    AddCompany("001", "ΑΛΦΑ Α.Ε.");
}

void ShellFixture::AddCompany(const std::string& dirName, const char* name, const char* dataName) {
    MakeDir(DataPath(dirName));
    const std::string dir = root + "\\DATA\\" + dirName + "\\";
    // Null and "" differ: null writes no parameter file, while "" writes one with an empty name. A
    // failed assertion here ends this method, not the test that called it.
    if (name != nullptr) {
        CompanyRecord params{};
        SetParameterCompanyName(params, Cp(name));
        ASSERT_EQ(WriteParameterFile(dir + "KVT000.PGF", params), 0);
    }
    if (dataName != nullptr) {
        CompanyRecord data{};
        SetCompanyName(data, Cp(dataName));
        ASSERT_EQ(WriteCompanyDataFile(dir + "CMPEXTRA.DAT", data), 0);
    }
}

void ShellFixture::TypeKeys(std::string_view script) {
    const std::string dumps = root + "/dumps.txt";
    // Replaces the console of an earlier call, so Screen() shows the latest script's screen.
    platform::SetConsole(std::make_unique<platform::HeadlessConsole>(platform::ParseKeyScript(script),
                                                                     platform::DumpSink::ToFile(dumps)));
}

std::string ShellFixture::Dumps() const {
    const auto b = ReadHostFile(root + "/dumps.txt");
    return std::string(b.begin(), b.end());
}

std::string ShellFixture::Screen() const {
    // The cast is unchecked: TypeKeys must have installed the headless console first.
    return static_cast<platform::HeadlessConsole&>(platform::Console()).ScreenText();
}

void ShellFixture::SetClock(int year, int month, int day, int hour, int minute) {
    platform::LocalDateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    platform::SetClockOverride(&t);
}

}  // namespace vc::shell::test
