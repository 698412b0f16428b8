// Headless runs of the login and company selection over an installation
// built by the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/message_box.h"
#include "console/state.h"
#include "core/bytes.h"
#include "core/core_state.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "dialogs/dates.h"
#include "platform/console_device.h"
#include "shell/company_data.h"
#include "shell/event_log.h"
#include "shell/installation_file.h"
#include "shell/login.h"
#include "shell/registry.h"
#include "shell/sh_fixture.h"
#include "shell/shell_state.h"
#include "shell/workstation_marker.h"

namespace vc::shell {
namespace {

// Tests here work on the installation of BuildInstallation: company 1, operator 0 with key MAIN
// and operator 2 with key OPER2. The clock stands at 16 March 2015, 10:30, so dates, greeting and
// log texts can be compared with constants.
class SelectCompanyTest : public test::ShellFixture {
protected:
    // The order matters: the base SetUp creates the directory that BuildInstallation fills, and it
    // also clears the clock override, so a clock set before it would be lost.
    void SetUp() override {
        ShellFixture::SetUp();
        BuildInstallation();
        SetClock(2015, 3, 16, 10, 30);
    }
    // Runs the selection over the key script; the result, or a failure when
    // the script ran out.
    bool Run(std::string_view keys) {
        // A call installs a new console with its own script, while the shell's state and the files
        // on disk stay. A test can therefore call Run twice to act out two selections of the same
        // run.
        TypeKeys(keys);
        try {
            return SelectApplicationCompany("KVT", true);
        } catch (const platform::ScriptExhausted&) {
            // The failure is recorded as well as false returned, so a test that expects false
            // still fails when its script was too short.
            ADD_FAILURE() << "the keys ran out; screen:\n" << Screen();
            return false;
        }
    }
    static bool Has(const std::string& screen, std::string_view utf8) {
        return screen.find(std::string(utf8)) != std::string::npos;
    }
};

TEST_F(SelectCompanyTest, RightKeyOnTheFirstSecondOrThirdAttempt) {
    // After the key, one Enter accepts the working date and one the company. The second case
    // spends an attempt on WRONG; the third enters X, then an empty key, and gives OPER2 as its
    // third try. The field op is the access level expected afterwards.
    struct Case {
        const char* keys;
        int op;
    } cases[] = {
        {"MAIN{Enter}{Enter}{Enter}", 0},
        {"WRONG{Enter}OPER2{Enter}{Enter}{Enter}", 2},
        {"X{Enter}{Enter}OPER2{Enter}{Enter}{Enter}", 2},
    };
    for (const auto& c : cases) {
        // A login leaves access level, company and date in global state and a marker on disk, so a
        // case gets an installation of its own.
        SetUp();
        EXPECT_TRUE(Run(c.keys)) << c.keys;
        EXPECT_EQ(console::Sys().AccessLevel(), c.op) << c.keys;
        EXPECT_EQ(console::Sys().CompanyNumber(), 1) << c.keys;
        // PackDate takes day, month and the year counted from 1900: 2015 is 115.
        EXPECT_EQ(console::Sys().WorkDate(), dialogs::PackDate(16, 3, 115)) << c.keys;
        TearDown();
    }
}

TEST_F(SelectCompanyTest, ThreeWrongKeysAreRefused) {
    // The third key, MAIN1, is the right key with one character too many, so a match on the
    // beginning alone would show up here. The dump catches the refusal box and the last Enter
    // closes it.
    EXPECT_FALSE(Run("A{Enter}B{Enter}MAIN1{Enter}{Dump}{Enter}"));
    EXPECT_TRUE(Has(Dumps(), "Απαγορευμένη προσπέλαση"));
    EXPECT_EQ(console::Sys().AccessLevel(), -2);
    EXPECT_TRUE(Shell().loginRefused) << "a refused login is told apart from leaving it";
}

TEST_F(SelectCompanyTest, EscAtTheKeyLeaves) {
    EXPECT_FALSE(Run("MA{Esc}"));
    EXPECT_FALSE(Shell().loginRefused);
}

// Keys from a script are for the screens its author expects: the notice of
// an interrupted run and of service keys not taken is shown and left at
// once, its text kept for the end of the run.
TEST_F(SelectCompanyTest, NoticesAtTheStartTakeNoKeyOfAScript) {
    // The marker holds the packed date, the minute of the day (9 * 60 + 5 = 545, shown as 09:05)
    // and the company number.
    WorkstationMarker m{dialogs::PackDate(15, 3, 115), 9 * 60 + 5, 1, "x", 0, 0};
    const auto bytes = EncodeMarker(m);
    WriteHostFile(SysPath("KVT.000"), bytes.data(), bytes.size());
    // A directory under the key file's name cannot be read as a key file, which brings up the
    // service key notice.
    std::filesystem::create_directory(SysPath("SERVICE.KEY"));
    console::Con().scriptedKeys = true;
    // The script has keys for the login prompts and none for the two notices; a notice that took a
    // key would swallow MAIN or leave the script short.
    EXPECT_TRUE(Run("MAIN{Enter}{Enter}{Enter}"));
    EXPECT_EQ(console::Sys().AccessLevel(), 0);
    const auto& notices = console::Con().passedNotices;
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_TRUE(Has(Cp737ToUtf8(notices[0]), "Τα κλειδιά υπηρεσίας δεν διαβάστηκαν")) << Cp737ToUtf8(notices[0]);
    EXPECT_TRUE(Has(Cp737ToUtf8(notices[1]), "δεν τερματίστηκε κανονικά|───────   15/03/15 09:05, εταιρία 1"))
        << Cp737ToUtf8(notices[1]);
    EXPECT_FALSE(Shell().loginRefused);
}

TEST_F(SelectCompanyTest, LeavingTheLoginLogsTheLoginAndTheRefusedStartWholeAndClean) {
    SwitchLogOn();
    EXPECT_FALSE(Run("{Esc}"));
    const auto log = ReadHostFile(SysPath("VORNEKAS.ERR"));
    // The size is asserted before the loop because the loop indexes records 1 and 2 directly.
    // Record 0 is counted but its content is not looked at.
    ASSERT_EQ(log.size(), 3 * kLogRecordSize);
    struct Entry {
        int record, subCode;
        std::string text;
    } entries[] = {{1, 40, "Login Εφαρμογής"_cp}, {2, 42, "Η Εφαρμογή δεν ξεκίνησε"_cp}};
    for (const Entry& e : entries) {
        // In a record the 16-bit code stands at byte 28, the 32-bit sub-code at 30 and the text at
        // 34, as a length byte followed by the characters.
        const std::uint8_t* r = log.data() + e.record * kLogRecordSize;
        EXPECT_EQ(GetI16(r, 28), 9999) << e.record;
        EXPECT_EQ(GetI32(r, 30), e.subCode) << e.record;
        // The text begins at byte 35, after its length byte. "Login Εφαρμογής" has 15 characters
        // of one byte, so for record 1 the zeros are checked from byte 50 up to 91.
        EXPECT_EQ(GetPStr(r, 34, kLogTextLength), e.text) << e.record;
        // Nothing but zeros after the text in its field.
        for (std::size_t i = 35 + e.text.size(); i < 92; ++i)
            ASSERT_EQ(r[i], 0) << "record " << e.record << " byte " << i;
    }
}

TEST_F(SelectCompanyTest, TypedKeyNeverShows) {
    // The dump is taken with three letters typed, before the key is complete. Finding XXX as well
    // proves that the field was on the screen, so the missing OPE is not just an empty dump.
    EXPECT_TRUE(Run("OPE{Dump}R2{Enter}{Enter}{Enter}"));
    const std::string d = Dumps();
    EXPECT_FALSE(Has(d, "OPE")) << d;
    EXPECT_TRUE(Has(d, "XXX"));
}

TEST_F(SelectCompanyTest, F6PutsTodayAsTheWorkingDate) {
    // A date other than today is set first, so the date found at the end must have been put there
    // by the run.
    console::Sys().SetWorkDate(dialogs::PackDate(1, 1, 114));
    EXPECT_TRUE(Run("MAIN{Enter}{F6}{Enter}"));
    EXPECT_EQ(console::Sys().WorkDate(), dialogs::PackDate(16, 3, 115));
}

TEST_F(SelectCompanyTest, TheCompanyPromptShowsNoHintOfTheLogin) {
    // The date prompt is left once by Enter and once by F6, since both ways must clear its hint
    // before the company prompt appears.
    for (const char* keys : {"MAIN{Enter}{Enter}{Dump}{Enter}", "MAIN{Enter}{F6}{Dump}{Enter}"}) {
        SetUp();
        EXPECT_TRUE(Run(keys)) << keys;
        const std::string d = Dumps();
        EXPECT_TRUE(Has(d, "Α/Α Εταιρίας")) << d;
        EXPECT_FALSE(Has(d, "(F6 για σημερινή)")) << d;
        TearDown();
    }
}

TEST_F(SelectCompanyTest, GreetingAndAccessOnTheStatusLine) {
    EXPECT_TRUE(Run("OPER2{Enter}{Enter}{Enter}"));
    const std::string d = Screen();
    EXPECT_TRUE(Has(d, "Προσπέλαση Χρήστη : 2 ΝΙΚΟΣ")) << d;
    EXPECT_TRUE(Has(d, "Καλημέρα..")) << d;
}

TEST_F(SelectCompanyTest, ZeroOrF7OpensTheCompanyList) {
    AddCompany("002", "ΒΗΤΑ Ο.Ε.");
    for (const char* keys :
         {"MAIN{Enter}{Enter}{End}0{Enter}{Dump}{Down}{Enter}", "MAIN{Enter}{Enter}{F7}{Dump}{Down}{Enter}"}) {
        SetUp();
        // SetUp has just made a new directory with company 1 alone, so the second company has to
        // be added to it again.
        AddCompany("002", "ΒΗΤΑ Ο.Ε.");
        EXPECT_TRUE(Run(keys)) << keys;
        EXPECT_EQ(console::Sys().CompanyNumber(), 2) << keys;
        EXPECT_TRUE(Has(Dumps(), "Διαθέσιμες Εταιρίες")) << keys;
        TearDown();
    }
}

TEST_F(SelectCompanyTest, CompanyWithoutItsParameterFileIsRefused) {
    // The null name leaves out the parameter file; the directory and its data file exist, and that
    // is not enough to open the company.
    AddCompany("005", nullptr, "ΕΨΙΛΟΝ");
    // After the refusal box the prompt takes another number, so the run still succeeds, with
    // company 1.
    EXPECT_TRUE(Run("MAIN{Enter}{Enter}{End}5{Enter}{Dump}{Enter}{End}1{Enter}"));
    EXPECT_TRUE(Has(Dumps(), "Η Εταιρία δεν υπάρχει"));
    EXPECT_EQ(console::Sys().CompanyNumber(), 1);
}

TEST_F(SelectCompanyTest, EscAtTheCompanyPromptReturnsToTheLogin) {
    // The second login replaces the first: MAIN gave level 0, and OPER2 must leave 2.
    EXPECT_TRUE(Run("MAIN{Enter}{Enter}{Esc}OPER2{Enter}{Enter}{Enter}"));
    EXPECT_EQ(console::Sys().AccessLevel(), 2);
}

TEST_F(SelectCompanyTest, MarkerOfAnInterruptedRunIsReportedOnceAndDeleted) {
    SwitchLogOn();
    WorkstationMarker m{dialogs::PackDate(15, 3, 115), 9 * 60 + 5, 1, "x", 0, 0};
    const auto bytes = EncodeMarker(m);
    WriteHostFile(SysPath("KVT.000"), bytes.data(), bytes.size());

    // Without scriptedKeys the notice waits for a key: the Enter closes it and the Esc goes to the
    // login.
    EXPECT_FALSE(Run("{Dump}{Enter}{Esc}"));
    EXPECT_TRUE(Has(Dumps(), "ΠΡΟΣΟΧΗ : Η προηγούμενη εκτέλεση"));
    EXPECT_FALSE(HostExists(SysPath("KVT.000")));
    const auto log = ReadHostFile(SysPath("VORNEKAS.ERR"));
    ASSERT_GE(log.size(), 3 * kLogRecordSize);
    // The interruption is the third record, index 2, with sub-code 43. Later records may follow
    // it, hence the lower bound on the size above.
    EXPECT_EQ(GetI32(log.data() + 2 * kLogRecordSize, 30), 43);
    EXPECT_EQ(GetPStr(log.data() + 2 * kLogRecordSize, 34, kLogTextLength),
              "ΑΠΟΤΟΜΗ ΔΙΑΚΟΠΗ ΠΡΟΓΡ. ΤΗΝ: 15/03/15-09:05 ΕΤΑΙΡΙΑ: 1"_cp.view());

    // A company chosen leaves this run's marker; the next call of the same
    // run does not report it.
    EXPECT_TRUE(Run("MAIN{Enter}{Enter}{Enter}"));
    EXPECT_TRUE(HostExists(SysPath("KVT.000")));
    // The script's one Esc is meant for the login; a notice shown first would need a key of its
    // own.
    EXPECT_FALSE(Run("{Esc}"));
    EXPECT_FALSE(HostExists(SysPath("KVT.000"))) << "leaving the login deletes the marker";
}

TEST_F(SelectCompanyTest, OnlyThreeDigitCompanyDirectoriesWithTheParameterFileAreListed) {
    // Left out of the list are 00A (not three digits), 0001 (four digits) and 007 (no parameter
    // file).
    AddCompany("00A", "ΛΑΘΟΣ");
    AddCompany("0001", "ΜΑΚΡΥ");
    AddCompany("007", nullptr, "ΧΩΡΙΣ ΠΑΡΑΜΕΤΡΟΥΣ");
    AddCompany("010", "", "ΑΠΟ ΤΑ ΣΤΟΙΧΕΙΑ");
    AddCompany("011", "");
    // CompanyLines is called without a login, so the name of the definition, which is also the
    // name of the parameter file KVT000.PGF, is set by hand.
    Shell().definitionName = "KVT000";
    const auto lines = CompanyLines();
    ASSERT_EQ(lines.size(), 3u);
    // The name comes from the parameter file; if it is empty there, from the company's data file,
    // as for 010; if that is missing too, a general word stands in, as for 011.
    EXPECT_EQ(lines[0].text, "001. ΑΛΦΑ Α.Ε."_cp.str());
    EXPECT_EQ(lines[1].text, "010. ΑΠΟ ΤΑ ΣΤΟΙΧΕΙΑ"_cp.str());
    EXPECT_EQ(lines[2].text, "011. Εταιρία"_cp.str());
}

TEST(Greeting, ByTheMinuteOfTheLogin) {
    // The minute counts from midnight, and the cases sit on the limits: 299 is still night and 300
    // morning, 720 still morning and 721 noon. With usable false the hour is ignored, so 23:00
    // gives the morning greeting.
    struct Case {
        int minute;
        bool usable;
        const char* text;
    } cases[] = {
        {4 * 60 + 59, true, "Καλό ξενύχτι.."},  {5 * 60, true, "Καλημέρα.."},
        {11 * 60 + 59, true, "Καλημέρα.."},     {12 * 60, true, "Καλημέρα.."},
        {12 * 60 + 1, true, "Καλό μεσημέρι.."}, {17 * 60 + 1, true, "Καλό απόγευμα.."},
        {20 * 60 + 1, true, "Καλό βράδυ.."},    {23 * 60, false, "Καλημέρα.."},
    };
    for (const auto& c : cases) EXPECT_EQ(Greeting(c.minute, c.usable), *Utf8ToCp737(c.text)) << c.minute;
}

TEST_F(SelectCompanyTest, WithoutDateChoiceABadComputerDateRefusesTheLogin) {
    // With rule 0 the date is not asked, so the computer's date has to be acceptable by itself;
    // 1965 is not.
    Core().dateChangeRule = 0;
    SetClock(1965, 5, 1, 10, 0);
    EXPECT_FALSE(Run("{Dump}{Enter}"));
    EXPECT_TRUE(Has(Dumps(), "Λανθασμένη Ημερομηνία Υπολογιστή"));
    EXPECT_TRUE(Shell().loginRefused);

    SetClock(2015, 3, 16, 10, 30);
    console::Sys().SetWorkDate(dialogs::PackDate(1, 1, 114));
    EXPECT_TRUE(Run("MAIN{Enter}{Enter}")) << "no date asked: the key, then the company";
    EXPECT_EQ(console::Sys().WorkDate(), dialogs::PackDate(16, 3, 115));
}

TEST_F(SelectCompanyTest, SingleCompanyApplicationWorksWithCompanyZero) {
    // The fourth line, 0, makes this a single-company application. The script ends after the key
    // and the date because no company is asked.
    WriteHostText(SysPath("KVT.APL"), "T\r\n\r\nKVT000\r\n0\r\n");
    EXPECT_TRUE(Run("MAIN{Enter}{Enter}"));
    EXPECT_EQ(console::Sys().CompanyNumber(), 0);
}

TEST_F(SelectCompanyTest, CompanyWarningIsShownAndSingleUserIsForced) {
    BeWorkstation(3);
    // This record replaces the one of BuildInstallation whole, so operator 0 needs its key again.
    InstallationRecord r = NewInstallationRecord();
    r.SetOperatorKey(0, "MAIN");
    r.SetForcesSingleUser(true);
    ASSERT_EQ(WriteInstallationFile(root + "\\SYS\\KVT.SYS", r), 0);
    CompanyRecord data{};
    // The leading # is not displayed: the box shows the heading, the text without it and a closing
    // full stop.
    SetCompanyWarning(data, "#Λήξη άδειας χρήσης"_cp);
    WriteCompanyDataFile(root + "\\DATA\\001\\CMPEXTRA.DAT", data);
    EXPECT_TRUE(Run("MAIN{Enter}{Enter}{Enter}{Dump}{Enter}"));
    EXPECT_TRUE(Has(Dumps(), "ΠΡΟΣΟΧΗ : Λήξη άδειας χρήσης.")) << Dumps();
    // The workstation started as number 3 in multi-user mode; the installation's single-user
    // setting must have reset both values.
    EXPECT_FALSE(MultiUser());
    EXPECT_EQ(WorkstationNumber(), 0);
}

}  // namespace
}  // namespace vc::shell
