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

    // Multi-user mode as a workstation with this number.
    static void BeWorkstation(int number);
    static void SwitchLogOn();
};

}  // namespace vc::shell::test
