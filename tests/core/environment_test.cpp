/*
 * Checks how environment variables become the program's start-up state. Every test runs in a
 * fixture that clears four variables and resets the core state before and after, because both
 * belong to the whole process and would leak into the next test. The start-up tests share one
 * path: put values in the environment, call StartupEnvironment, then read the results through the
 * accessor functions. The others cover the number parser, reading single variables, the list and
 * block forms of the environment, and path splitting.
 */
#include "core/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "core/core_state.h"
#include "core/run_error.h"

namespace vc {
namespace {

class Environment : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // Run on both sides of a test, so a TASK inherited from the shell cannot decide a result
    // either.
    static void Clear() {
        for (const char* v : {"TASK", "VORNDATE", "BARCODEP", "VC_TEST_VALUE"}) unsetenv(v);
        ResetCore();
    }
    // A null value removes the variable, since setenv needs a string. Table rows can thus ask for
    // an unset variable.
    static void Set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
};

TEST_F(Environment, WholeNumberRule) {
    // An empty optional means the text must be refused. Leading blanks and one sign are accepted,
    // but not trailing blanks or a tab. Decimal numbers keep to the signed 32-bit range, while
    // hexadecimal digits after $ may fill all 32 bits: $FFFFFFFF is the bit pattern of -1, and
    // $100000000 is one digit too long.
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"42", 42},
        {"  7", 7},
        {"-3", -3},
        {"+12", 12},
        {"$1F", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},
        {"$100000000", {}},
        {"", {}},
        {"   ", {}},
        {"-", {}},
        {"$", {}},
        {"12 ", {}},
        {"1a", {}},
        {"abc", {}},
        {"\t5", {}},
        {"0x10", {}},
    };
    for (const auto& c : cases) {
        // Starts at a value that no row expects, so a parse that reports success without storing a
        // result is noticed.
        std::int32_t v = 12345;
        const bool ok = ParseWholeNumber(c.text, v);
        EXPECT_EQ(ok, c.value.has_value()) << '"' << c.text << '"';
        if (ok && c.value) {
            EXPECT_EQ(v, *c.value) << c.text;
        }
    }
}

TEST_F(Environment, TextAndNumberOfAVariable) {
    EXPECT_EQ(GetEnvText("VC_TEST_VALUE"), "");
    EXPECT_EQ(GetEnvNumber("VC_TEST_VALUE"), -1);
    // Text that is too long is cut to 255 characters, not refused.
    Set("VC_TEST_VALUE", std::string(300, 'a').c_str());
    EXPECT_EQ(GetEnvText("VC_TEST_VALUE"), std::string(255, 'a'));
    Set("VC_TEST_VALUE", " $2A");
    EXPECT_EQ(GetEnvNumber("VC_TEST_VALUE"), 42);
}

TEST_F(Environment, StartUpValues) {
    // In these rows the default mode is the shared mode plus 2: 0 + 2 for a single user, 64 + 2
    // for several. TASK=0 still means multi-user, unlike an unset, negative or unreadable TASK. A
    // date rule of 0 is kept, but a prefix of 0 falls back to 7. Narrowing comes first: 65537 is
    // 65536 + 1 and gives station 1, and 258 is 256 + 2 and gives prefix 2.
    struct Case {
        const char* task;
        const char* vorndate;
        const char* barcodep;
        bool multiUser;
        int workstation;
        int dateRule;
        int prefix;
        int shared, exclusive, defaultMode;
    } cases[] = {
        {nullptr, nullptr, nullptr, false, 0, 3, 7, 0, 0, 2},
        {"0", nullptr, nullptr, true, 0, 3, 7, 64, 16, 66},
        {"99", "0", "2", true, 99, 0, 2, 64, 16, 66},
        {"abc", "-1", "0", false, 0, 3, 7, 0, 0, 2},
        {"-5", "x", "-4", false, 0, 3, 7, 0, 0, 2},
        {" 12", "1", "$1B", true, 12, 1, 27, 64, 16, 66},
        {"65537", "5", "258", true, 1, 5, 2, 64, 16, 66},       // low 16 bits, low 8 bits
        {"$10", "65535", "65535", true, 16, 3, 7, 64, 16, 66},  // 16-bit -1 for both
    };
    for (const auto& c : cases) {
        ResetCore();
        Set("TASK", c.task);
        Set("VORNDATE", c.vorndate);
        Set("BARCODEP", c.barcodep);
        StartupEnvironment();
        const std::string at = std::string("TASK=") + (c.task ? c.task : "(none)");
        EXPECT_EQ(MultiUser(), c.multiUser) << at;
        EXPECT_EQ(WorkstationNumber(), c.workstation) << at;
        EXPECT_EQ(DateChangeRule(), c.dateRule) << at;
        EXPECT_EQ(BarcodePrefix(), c.prefix) << at;
        EXPECT_EQ(SharedOpenMode(), c.shared) << at;
        EXPECT_EQ(ExclusiveOpenMode(), c.exclusive) << at;
        EXPECT_EQ(DefaultFileMode(), c.defaultMode) << at;
    }
}

TEST_F(Environment, ReadingAgainStartsFromTheDefaults) {
    // The order of the rows matters, as each checks that nothing is left from the one before.
    // Prefix 27 must fall back to 7 in the second reading, and modes 64, 16 and 66 must return to
    // 0, 0 and 2 in the third.
    struct Run {
        const char* task;
        const char* barcodep;
        int shared, exclusive, defaultMode, prefix;
    } runs[] = {
        {nullptr, "27", 0, 0, 2, 27},
        {"3", nullptr, 64, 16, 66, 7},
        {nullptr, nullptr, 0, 0, 2, 7},
        {"0", nullptr, 64, 16, 66, 7},
    };
    for (const auto& r : runs) {  // no reset between the readings
        Set("TASK", r.task);
        Set("BARCODEP", r.barcodep);
        StartupEnvironment();
        const std::string at = std::string("TASK=") + (r.task ? r.task : "(none)");
        EXPECT_EQ(SharedOpenMode(), r.shared) << at;
        EXPECT_EQ(ExclusiveOpenMode(), r.exclusive) << at;
        EXPECT_EQ(DefaultFileMode(), r.defaultMode) << at;
        EXPECT_EQ(BarcodePrefix(), r.prefix) << at;
    }
}

TEST_F(Environment, WorkstationAbove99StopsWithRunTimeError240) {
    for (const char* task : {"100", "32767"}) {
        ResetCore();
        Set("TASK", task);
        try {
            StartupEnvironment();
            // Unlike FAIL, this lets the loop go on to the next value.
            ADD_FAILURE() << task;
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.code(), 240) << task;
        }
    }
}

TEST_F(Environment, ForcedSingleUserKeepsTheDefaultFileMode) {
    Set("TASK", "7");
    StartupEnvironment();
    ForceSingleUser();
    EXPECT_FALSE(MultiUser());
    EXPECT_EQ(WorkstationNumber(), 0);
    EXPECT_EQ(SharedOpenMode(), 0);
    EXPECT_EQ(ExclusiveOpenMode(), 0);
    EXPECT_EQ(DefaultFileMode(), 66);
}

TEST_F(Environment, EnvironmentListAndBlock) {
    // The value holds an equals sign of its own, so the entry matches only if everything after the
    // first one is kept.
    Set("VC_TEST_VALUE", "a=b");
    TEnvironment env;
    bool found = false;
    for (const auto& line : env) found = found || line == "VC_TEST_VALUE=a=b";
    EXPECT_TRUE(found);

    TEnvironment small;
    small.clear();
    small.push_back("A=1");
    small.push_back("COMSPEC=cmd");
    // The length is passed because the text contains null bytes: 3 + 1 for the first entry, 11 + 1
    // for the second and 1 to end the block make 17.
    EXPECT_EQ(small.Block(), std::string("A=1\0COMSPEC=cmd\0\0", 17));
    small.clear();
    EXPECT_EQ(small.Block(), std::string(1, '\0'));
}

TEST_F(Environment, SplitPathCases) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"C:\\DATA\\FILE.DAT", "C:\\DATA\\", "FILE", ".DAT"},
        {"FILE.IN1", "", "FILE", ".IN1"},
        {"C:FILE", "C:", "FILE", ""},
        {"\\DIR.X\\NOEXT", "\\DIR.X\\", "NOEXT", ""},
        {"A.B.C", "", "A.B", ".C"},
        {"DIR\\", "DIR\\", "", ""},
        {"", "", "", ""},
        {"/srv/c/x.frm", "/srv/c/", "x", ".frm"},
    };
    for (const auto& c : cases) {
        const PathParts p = SplitPath(c.path);
        EXPECT_EQ(p.dir, c.dir) << c.path;
        EXPECT_EQ(p.name, c.name) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
    }
}

}  // namespace
}  // namespace vc
