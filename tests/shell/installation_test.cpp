/*
 * Covers the two kinds of keys the shell accepts. Operator keys sit in the installation record,
 * which is scrambled and given a check for the disk, and which decoding refuses when damaged or
 * short; KeyToOperator then searches the record. Service keys are kept only as salted hashes, in a
 * text file that is read completely or not at all. UpperCaseKey has its own test, for Latin and
 * for Greek letters in code page 737.
 */
#include <gtest/gtest.h>

#include "core/cp737.h"
#include "shell/installation.h"
#include "shell/operators.h"
#include "shell/scramble.h"
#include "shell/service_keys.h"
#include "shell/shell_state.h"

namespace vc::shell {
namespace {

// Resets the shared shell state before and after each test, so nothing carries over from or to
// other tests.
class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override { ResetShell(); }
    void TearDown() override { ResetShell(); }
};

TEST_F(InstallationTest, StoredBytesAreScrambledBalancedAndReadBack) {
    InstallationRecord r = NewInstallationRecord();
    r.bytes[7] = 0x99;  // a reserved byte is carried
    r.SetOperatorKey(0, "MAIN");
    r.SetOperatorKey(3, "ΚΛΕΙΔΙ"_cp);
    r.SetOperatorName(3, "ΓΙΩΡΓΟΣ"_cp);
    r.SetForcesSingleUser(true);
    r.SetServiceKeySet(1);
    // Uses the highest and the lowest of 16 bits, so a narrower or signed field would show.
    r.SetAppOptions(0x8001);

    const auto disk = EncodeInstallation(r);
    // Operator 0's key starts at byte 40 with its length, 4 for MAIN. The table repeats every 11
    // bytes: 40 % 11 is 7, so this byte is combined with entry 7 and the M after it with entry 8.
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
    // One changed bit has to be enough for the check to refuse the record.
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
    // Trailing blanks do not count, but the rest must match in full and in case: MAI and main both
    // miss MAIN. An empty or blank key finds nobody, not even operator 6, whose key is all blanks.
    struct Case {
        std::string key;
        int op;
    } cases[] = {
        {"MAIN", 0},           {"ABC", 2},        {"ABC    ", 2},       {"MAI", kNoOperator},
        {"main", kNoOperator}, {"", kNoOperator}, {"   ", kNoOperator}, {"ABCDEFGH", kNoOperator},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyToOperator(c.key, &r), c.op) << "key '" << c.key << "'";
}

TEST(ServiceKeyHashes, SaltedSlowHashesOfTheCapitals) {
    const std::string h = HashServiceKey("serv1");
    // $y$ is the crypt prefix for yescrypt hashes.
    ASSERT_EQ(h.rfind("$y$", 0), 0u) << h;
    EXPECT_EQ(h.find("SERV1"), std::string::npos);
    EXPECT_NE(HashServiceKey("SERV1"), h) << "each hash has its own salt";
    // Case is ignored, since the key is hashed in capitals, but a trailing blank counts, unlike
    // with operator keys.
    struct Case {
        std::string typed;
        bool matches;
    } cases[] = {{"SERV1", true},   {"serv1", true}, {"Serv1", true}, {"SERV2", false},
                 {"SERV1 ", false}, {"", false},     {"SERV", false}};
    for (const auto& c : cases) EXPECT_EQ(ServiceKeyMatches(c.typed, h), c.matches) << "'" << c.typed << "'";
    const std::string greek = HashServiceKey("σερβ"_cp);
    EXPECT_TRUE(ServiceKeyMatches("ΣΕΡΒ"_cp, greek));
    EXPECT_FALSE(ServiceKeyMatches("SERV1", "")) << "no hash, no key";
    EXPECT_FALSE(ServiceKeyMatches("SERV1", "$y$broken")) << "a damaged hash matches nothing";
}

TEST(ServiceKeyHashes, FileTextRoundTripAndBadLines) {
    ServiceKeySets sets;
    sets[0][1] = "$y$j9T$abc$def";
    sets[1][2] = "$y$j9T$ghi$jkl";
    const std::string text = FormatServiceKeyFile(sets);
    ServiceKeySets back;
    ASSERT_TRUE(ParseServiceKeyFile(text, back)) << text;
    EXPECT_EQ(back, sets);
    // Empty lines, indented # notes and CR LF ends are all accepted.
    ASSERT_TRUE(ParseServiceKeyFile("\n  # note\r\n1 3 $y$x$y\r\n", back));
    EXPECT_EQ(back[0][2], "$y$x$y");

    struct Case {
        const char* text;
        int line;
    } bad[] = {
        {"3 1 $y$x$y\n", 1},        {"1 4 $y$x$y\n", 1}, {"# ok\n1 1\n", 2},
        {"1 1 $y$x$y extra\n", 1},  {"1 1 SERV1\n", 1},  {"1 1 $y$x$y\n2 0 $y$x$y\n", 2},
        {"SERV1,SERV2,SERV3\n", 1},
    };
    for (const auto& c : bad) {
        int line = 0;
        EXPECT_FALSE(ParseServiceKeyFile(c.text, back, &line)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        // back still holds a key from the parse above, and one case has a good first line; both
        // must be gone.
        EXPECT_EQ(back, ServiceKeySets{}) << "a bad file gives no keys at all";
    }
}

TEST(UpperCaseKey, LatinAndGreekLettersBecomeCapitals) {
    EXPECT_EQ(UpperCaseKey("abz09"), "ABZ09");
    // Both small sigmas, σ and the final ς, become the same capital.
    EXPECT_EQ(UpperCaseKey("αβγσςτψω"_cp), "ΑΒΓΣΣΤΨΩ"_cp.str());
    // Accents and diaeresis are dropped, so ί and ϊ both give a plain Ι.
    EXPECT_EQ(UpperCaseKey("άέήίϊόύϋώ"_cp), "ΑΕΗΙΙΟΥΥΩ"_cp.str());
}

}  // namespace
}  // namespace vc::shell
