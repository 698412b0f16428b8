#include <gtest/gtest.h>

#include <cstdlib>

#include "core/cp737.h"
#include "shell/installation.h"
#include "shell/operators.h"
#include "shell/scramble.h"
#include "shell/service_keys.h"
#include "shell/shell_state.h"

namespace vc::shell {
namespace {

class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("VATCONV_SERVICE_KEYS");
        ResetShell();
    }
    void TearDown() override {
        unsetenv("VATCONV_SERVICE_KEYS");
        ResetShell();
    }
};

TEST_F(InstallationTest, StoredBytesAreScrambledBalancedAndReadBack) {
    InstallationRecord r = NewInstallationRecord();
    r.bytes[7] = 0x99;  // a reserved byte is carried
    r.SetOperatorKey(0, "MAIN");
    r.SetOperatorKey(3, "ΚΛΕΙΔΙ"_cp);
    r.SetOperatorName(3, "ΓΙΩΡΓΟΣ"_cp);
    r.SetForcesSingleUser(true);
    r.SetServiceKeySet(1);
    r.SetAppOptions(0x8001);

    const auto disk = EncodeInstallation(r);
    EXPECT_EQ(disk[40], 4 ^ kScrambleTable[40 % 11]);
    EXPECT_EQ(disk[41], 'M' ^ kScrambleTable[41 % 11]);

    InstallationRecord back;
    ASSERT_TRUE(DecodeInstallation(disk.data(), disk.size(), back));
    EXPECT_EQ(back.bytes[7], 0x99);
    EXPECT_EQ(back.OperatorKey(0), "MAIN");
    EXPECT_EQ(back.OperatorKey(3), "ΚΛΕΙΔΙ"_cp.view());
    EXPECT_EQ(back.OperatorName(3), "ΓΙΩΡΓΟΣ"_cp.view());
    EXPECT_TRUE(back.NamesFilled());
    EXPECT_TRUE(back.ForcesSingleUser());
    EXPECT_EQ(back.ServiceKeySet(), 1);
    EXPECT_EQ(back.AppOptions(), 0x8001);

    auto damaged = disk;
    damaged[200] ^= 1;
    EXPECT_FALSE(DecodeInstallation(damaged.data(), damaged.size(), back));
    EXPECT_FALSE(DecodeInstallation(disk.data(), 100, back)) << "a short file never passes";
}

TEST_F(InstallationTest, OperatorKeysMatchPaddedAndInOrder) {
    InstallationRecord r = NewInstallationRecord();
    r.SetOperatorKey(0, "MAIN");
    r.SetOperatorKey(2, "ABC");
    r.SetOperatorKey(5, "ABC");  // a later operator with the same key is never reached
    r.SetOperatorKey(6, "   ");  // all blanks: unused
    struct Case {
        std::string key;
        int op;
    } cases[] = {
        {"MAIN", 0}, {"ABC", 2}, {"ABC    ", 2}, {"MAI", kNoOperator}, {"main", kNoOperator},
        {"", kNoOperator}, {"   ", kNoOperator}, {"ABCDEFGH", kNoOperator},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyToOperator(c.key, &r), c.op) << "key '" << c.key << "'";
}

TEST_F(InstallationTest, ServiceKeysComeOnlyFromTheSetting) {
    InstallationRecord r = NewInstallationRecord();
    r.SetOperatorKey(0, "MAIN");
    EXPECT_EQ(KeyToOperator("SERV1", &r), kNoOperator);
    EXPECT_EQ(KeyToOperator("", &r), kNoOperator);

    setenv("VATCONV_SERVICE_KEYS", " serv1 , SERV2,ΣΕΡΒ ; alt1,,alt3", 1);
    ResetShell();
    struct Case {
        std::string key;
        int set;
        int op;
    } cases[] = {
        {"SERV1", 0, -1}, {"serv1", 0, -1}, {"SERV2", 0, -2}, {"σερβ"_cp, 0, -3}, {"ALT1", 0, kNoOperator},
        {"ALT1", 1, -1}, {"ALT3", 1, -3}, {"", 1, kNoOperator}, {"SERV1", 1, kNoOperator}, {"MAIN", 1, 0},
    };
    for (const auto& c : cases) {
        r.SetServiceKeySet(c.set);
        EXPECT_EQ(KeyToOperator(c.key, &r), c.op) << "key '" << c.key << "' set " << c.set;
    }
}

TEST_F(InstallationTest, ServiceKeysFromAFileNamedByTheSetting) {
    const std::string path = ::testing::TempDir() + "/sh_service_keys.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("K1,K2,K3\nL1,L2,L3\n", f);
    std::fclose(f);
    setenv("VATCONV_SERVICE_KEYS", path.c_str(), 1);
    ResetShell();
    InstallationRecord r = NewInstallationRecord();
    EXPECT_EQ(KeyToOperator("K2", &r), -2);
    r.SetServiceKeySet(1);
    EXPECT_EQ(KeyToOperator("L3", &r), -3);
    std::remove(path.c_str());
    ResetShell();
    EXPECT_EQ(KeyToOperator("L3", &r), kNoOperator) << "a missing file gives no keys";
}

TEST(UpperCaseKey, LatinAndGreekLettersBecomeCapitals) {
    EXPECT_EQ(UpperCaseKey("abz09"), "ABZ09");
    EXPECT_EQ(UpperCaseKey("αβγσςτψω"_cp), "ΑΒΓΣΣΤΨΩ"_cp.str());
    EXPECT_EQ(UpperCaseKey("άέήίϊόύϋώ"_cp), "ΑΕΗΙΙΟΥΥΩ"_cp.str());
}

}  // namespace
}  // namespace vc::shell
