// A fresh program state over a small installation in a temporary directory:
// the system directory SYS and the base directory DATA.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vc::shell::test {

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Host paths of the installation.
    std::string root;
    std::string SysPath(std::string_view name) const { return root + "/SYS/" + std::string(name); }
    std::string DataPath(std::string_view name) const { return root + "/DATA/" + std::string(name); }

    static std::vector<std::uint8_t> ReadHostFile(const std::string& path);
    static void WriteHostFile(const std::string& path, const void* data, std::size_t n);
    static void WriteHostText(const std::string& path, std::string_view text);
    static bool HostExists(const std::string& path);
    static void MakeDir(const std::string& path);

    // An installation: the definition file KVT.APL (several companies), the
    // installation record with operator 0 "MAIN" and operator 2 "OPER2"
    // named "ΝΙΚΟΣ", the login forms, and company 1 "ΑΛΦΑ Α.Ε." using the
    // application.
    void BuildInstallation();
    // A company directory with the application's parameter file naming the
    // company (no file when name is null) and, when given, its data file.
    void AddCompany(const std::string& dirName, const char* name, const char* dataName = nullptr);

    // A headless console typing the key script; screens dumped at {Dump}
    // are kept for Dumps().
    void TypeKeys(std::string_view script);
    std::string Dumps() const;
    std::string Screen() const;
    // The computer's clock stands at this date and time.
    static void SetClock(int year, int month, int day, int hour, int minute);

    // Multi-user mode as a workstation with this number.
    static void BeWorkstation(int number);
    // The administrator's service key file SYS/SERVICE.KEY (0644) with
    // these keys (UTF-8) of set 1 (and set 2), hashed; the shell reads it
    // again at its next key.
    void WriteServiceKeys(const std::vector<std::string>& set1, const std::vector<std::string>& set2 = {});
    static void SwitchLogOn();
};

}  // namespace vc::shell::test
