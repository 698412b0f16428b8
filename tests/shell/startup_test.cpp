/*
 * Runs ShellStartup twice in the fixture's temporary directory, first without a SYSTEM.TAB and
 * then with one, and checks the key translation it leaves.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>

#include "console/keys.h"
#include "records/range.h"
#include "shell/sh_fixture.h"
#include "shell/shell_startup.h"

namespace vc::shell {
namespace {

class StartupTest : public test::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_NE(::getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(::chdir(root.c_str()), 0);
    }
    void TearDown() override {
        // The directory must be left before the base class deletes it.
        ASSERT_EQ(::chdir(cwd_), 0);
        ShellFixture::TearDown();
    }
    char cwd_[4096] = {};
};

TEST_F(StartupTest, KeyTranslationTableWhenPresentAndTheDefaultStopTest) {
    ShellStartup();
    EXPECT_EQ(console::TranslateTyped(0x80), 0x80) << "no SYSTEM.TAB, no translation";
    EXPECT_FALSE(records::DefaultStopCallback()());

    std::array<std::uint8_t, 256> table{};
    // Entry i holds 255 - i. The 255 expected for key 0x80 is thus entry 0; entry 128 would give
    // 127.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(255 - i);
    WriteHostFile(root + "/SYSTEM.TAB", table.data(), table.size());
    ShellStartup();
    EXPECT_EQ(console::TranslateTyped(0x80), 255);
}

}  // namespace
}  // namespace vc::shell
