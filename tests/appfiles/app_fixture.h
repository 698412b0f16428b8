// A fresh program for the application-file tests: a company directory in a
// temporary base directory, the headless console with a key script, and
// every library's state reset.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vc::appfiles::test {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the console with one that types the script (DESIGN key syntax).
    void Keys(std::string_view script);
    // The suite path of a company file specifier ("@FFCURR.DAT").
    std::string Path(std::string_view spec) const;
    // The host path of the same.
    std::string HostPath(std::string_view spec) const;
    void WriteHostFile(std::string_view spec, const std::string& bytes) const;
    std::string ReadHostFile(std::string_view spec) const;
    bool HostExists(std::string_view spec) const;
    // Row 24 as code page 737 text, trimmed at the right.
    std::string StatusText() const;
    std::string ScreenText() const;  // UTF-8 dump of the screen
    // The screens dumped by {Dump} in the key script, in UTF-8.
    std::string Dumps() const;

    std::string hostDir_;  // the base directory on the host, ending in "/"
    int company_ = 1;
};

// The UTF-8 form of a code page 737 text, for readable failures.
std::string Utf8(std::string_view cp737);

}  // namespace vc::appfiles::test
