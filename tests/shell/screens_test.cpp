// Headless runs of the shell's smaller screens: the operator messages, the
// euro data form, the active workstations, the service operator's keys.
#include <gtest/gtest.h>

#include <cstdlib>

#include "console/keys.h"
#include "console/state.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"
#include "platform/console_device.h"
#include "platform/headless_console.h"
#include "shell/company_data.h"
#include "shell/euro_data.h"
#include "shell/operator_messages.h"
#include "shell/sh_fixture.h"
#include "shell/shell_startup.h"
#include "shell/shell_state.h"
#include "shell/workstation_list.h"
#include "shell/workstation_marker.h"

namespace vc::shell {
namespace {

// PackDate wants years since 1900, so 2015 goes in as 115.
std::uint16_t Date(int d, int m, int y) { return dialogs::PackDate(d, m, y - 1900); }

// Runs whole screens on scripted keys and checks what was drawn, sounded and stored. The clock
// stands at 16 March 2015, 10:30, which decides which messages are due.
class ScreensTest : public test::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        BuildInstallation();
        SetClock(2015, 3, 16, 10, 30);
        TypeKeys("");
    }
    // Runs a screen over the key script; false when the keys ran out.
    template <class F>
    bool Run(std::string_view keys, F&& screen) {
        TypeKeys(keys);
        // Only running out of keys becomes false; other exceptions go on to the test framework.
        // With an empty script, true therefore means that the screen never waited for a key.
        try {
            screen();
            return true;
        } catch (const platform::ScriptExhausted&) {
            return false;
        }
    }
    static bool Has(const std::string& text, std::string_view utf8) {
        return text.find(std::string(utf8)) != std::string::npos;
    }
    std::vector<platform::ToneRecord> Tones() const {
        // The cast holds because these tests run on the headless console.
        return static_cast<platform::HeadlessConsole&>(platform::Console()).Tones();
    }
};

TEST_F(ScreensTest, MessagesDueAreShownOnceAndTidied) {
    ASSERT_EQ(CreateMessagesFile(), 0);
    std::vector<std::uint8_t> rec(kMessageRecordSize, 0);
    PutMessageSlot(rec.data(), 3, {Date(16, 3, 2015), 9 * 60, true, true, 0b011, 0, "urgent for 0 and 1"});
    PutMessageSlot(rec.data(), 9, {Date(17, 3, 2015), 0, false, true, 0b001, 0, "tomorrow"});
    // Records count from 0, so this one starts at 2 * kMessageRecordSize in the file, where it is
    // read back below.
    ASSERT_EQ(WriteMessageRecord(2, rec.data()), 0);

    console::Sys().SetAccessLevel(-1);  // a service operator reads operator 0's messages
    // {Dump} captures the screen while the message box is open, and Enter closes it.
    ASSERT_TRUE(Run("{Dump}{Enter}", ShowOperatorMessages));
    EXPECT_TRUE(Has(Dumps(), "Ημερομηνία : 16/03/15   Ωρα : 09:00   (ΕΠΕΙΓΟΝ)")) << Dumps();
    EXPECT_TRUE(Has(Dumps(), "urgent for 0 and 1"));
    EXPECT_EQ(Tones().size(), 3u + 2u) << "three alarms, then the box's error sound";

    EXPECT_TRUE(Run("", ShowOperatorMessages)) << "seen: not shown again";
    // Operator 1 is the second recipient. Operator 0's reading must not have used up the message
    // for this one.
    console::Sys().SetAccessLevel(1);
    ASSERT_TRUE(Run("{Enter}", ShowOperatorMessages));
    EXPECT_TRUE(Run("", ShowOperatorMessages));

    // Both recipients have it: the record holds only tomorrow's message,
    // moved to the first slot.
    const auto file = ReadHostFile(DataPath("GALARMS.DAT"));
    ASSERT_EQ(file.size(), 9 * kMessageRecordSize);
    const std::uint8_t* stored = file.data() + 2 * kMessageRecordSize;
    EXPECT_EQ(GetMessageSlot(stored, 0).text, "tomorrow");
    EXPECT_EQ(GetU16(stored, kSlotSize), 0);
}

TEST_F(ScreensTest, EuroDataRefusesMoreThanFiveDecimalsAndSavesWithF10) {
    console::Sys().SetCompanyNumber(1);
    Shell().definitionName = "KVT000";
    // Enters the rate, then 010102 for 1 January 2002, then 7 decimals. The 7 brings up the
    // warning, which is captured and closed with Enter; the 2 is accepted and F10 saves.
    ASSERT_TRUE(Run("340.75{Enter}010102{Enter}7{Enter}{Dump}{Enter}2{Enter}{F10}", [] { EditEuroData("KVT000"); }));
    EXPECT_TRUE(Has(Dumps(), "Προσοχή : Λανθασμένα Δεκαδικά ΕΥΡΩ (Δυνατές τιμές : 0-5)")) << Dumps();
    CompanyRecord stored{};
    ASSERT_TRUE(ReadCompanyDataFile(root + "\\DATA\\001\\CMPEXTRA.DAT", stored));
    EXPECT_EQ(EuroRate(stored), 340.75);
    EXPECT_EQ(EuroDate(stored), Date(1, 1, 2002));
    EXPECT_EQ(EuroDecimals(stored), 2);
    EXPECT_EQ(CompanyName(stored), "ΑΛΦΑ Α.Ε."_cp.str()) << "the name comes from the parameter file";
}

TEST_F(ScreensTest, EuroDataLeftWithEscSavesNothing) {
    console::Sys().SetCompanyNumber(1);
    // Starts as true, so the false below can only come from EditEuroData.
    bool saved = true;
    ASSERT_TRUE(Run("340.75{Enter}{Esc}", [&] { saved = EditEuroData("KVT000"); }));
    EXPECT_FALSE(saved);
    // Starts clear, so the rate is 0 unless the abandoned 340.75 reached the file.
    CompanyRecord stored{};
    ReadCompanyDataFile(root + "\\DATA\\001\\CMPEXTRA.DAT", stored);
    EXPECT_EQ(EuroRate(stored), 0.0);
}

// Writes a marker file directly, as if workstation ws had logged in at the given minute of 16
// March. The name in path and the number ws are given separately and should agree.
void PutMarker(ScreensTest& t, const std::string& path, int ws, int op, int company, int minute) {
    WorkstationMarker m{Date(16, 3, 2015),
                        static_cast<std::uint16_t>(minute),
                        static_cast<std::int16_t>(company),
                        "x",
                        static_cast<std::uint8_t>(ws),
                        static_cast<std::int16_t>(op)};
    const auto b = EncodeMarker(m);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    (void)t;
}

TEST_F(ScreensTest, ActiveWorkstationsOfTheCompanyInTimeOrder) {
    // Makes 3 this workstation, so that its line can be told from the others by colour.
    BeWorkstation(3);
    console::Sys().SetCompanyNumber(1);
    Shell().operatorNames[2] = "ΝΙΚΟΣ"_cp;
    PutMarker(*this, SysPath("KVT.001"), 1, 2, 1, 600);
    // 500 minutes are 08:20, earlier than station 1 at 10:00, so station 3 comes first although
    // its number is higher.
    PutMarker(*this, SysPath("KVT.003"), 3, -1, 1, 500);
    PutMarker(*this, SysPath("KVT.005"), 5, 0, 2, 400);
    // A valid marker name with too few bytes to be a marker; the list must get past it.
    WriteHostText(SysPath("KVT.0AB"), "short");
    // The empty script shows that this call waits for no key. The list stays on the screen, where
    // Screen() reads it.
    ASSERT_TRUE(Run("", [] { ListActiveWorkstations(true, -1); }));
    const std::string screen = Screen();
    const auto own = screen.find("  3      -1 VORN      16/03/15   08:20   001");
    const auto other = screen.find("  1       2 ΝΙΚΟΣ     16/03/15   10:00   001");
    EXPECT_NE(own, std::string::npos) << screen;
    EXPECT_NE(other, std::string::npos) << screen;
    EXPECT_LT(own, other);
    EXPECT_EQ(screen.find("005"), std::string::npos) << "another company's workstation";
    platform::Cell c;
    // Column 8 of rows 5 and 6, the first two lines of the list.
    platform::Console().ReadCells(8, 5, &c, 1);
    EXPECT_EQ(c.attr, 0x70) << "this workstation's line";
    platform::Console().ReadCells(8, 6, &c, 1);
    EXPECT_EQ(c.attr, 0x0F) << "a line of the current company";
}

TEST_F(ScreensTest, ActiveWorkstationsPagesAndSingleUser) {
    console::Sys().SetCompanyNumber(1);
    // Seventeen stations, 10 to 26, more than one page holds. Their times rise with their numbers,
    // so station 26 comes last, on the page that PgDn opens.
    for (int ws = 10; ws < 27; ++ws) PutMarker(*this, SysPath("KVT.0" + std::to_string(ws)), ws, 0, 1, 600 + ws);
    ASSERT_TRUE(Run("", [] { ListActiveWorkstations(false, 0); })) << "single-user: nothing shown";
    // The same call shows the list only once the program runs as a numbered workstation.
    BeWorkstation(1);
    ASSERT_TRUE(Run("{Dump}{PgDn}{Dump}{Esc}", [] { ListActiveWorkstations(false, 0); }));
    const std::string d = Dumps();
    EXPECT_TRUE(Has(d, "(PgUp, PgDn για Προηγ., Επόμ. Σελίδα)"));
    EXPECT_TRUE(Has(d, " 26       0")) << d;
    // Screen() is read after Esc has closed the list, whereas the dumps were taken while it was
    // open.
    EXPECT_FALSE(Has(Screen(), "Σταθμοί Εργασίας")) << "the screen under the list comes back";
}

TEST_F(ScreensTest, ServiceOperatorKeysChangeTheAccessLevel) {
    // The service keys are in place before ShellStartup runs.
    WriteServiceKeys({"S1", "S2", "S3"});
    ShellStartup();
    // Alt-F1 at level -1 asks for a key: S2 and s3 lead to -2 and -3, MAIN to operator 0, while
    // OPER2 and Esc change nothing. At -3 it returns to -1 without asking. Alt-F2 takes a service
    // operator to 0 and leaves ordinary operator 2 alone.
    struct Case {
        int from;
        const char* keys;
        int to;
    } cases[] = {
        {-1, "{A-F1}S2{Enter}", -2},
        {-1, "{A-F1}MAIN{Enter}", 0},
        {-1, "{A-F1}OPER2{Enter}", -1},
        {-1, "{A-F1}s3{Enter}", -3},
        {-1, "{A-F1}{Esc}", -1},
        {-3, "{A-F1}", -1},
        {-2, "{A-F2}", 0},
        {2, "{A-F2}", 2},
    };
    for (const auto& c : cases) {
        // Set anew for each case, because the case before may have changed the level.
        console::Sys().SetAccessLevel(static_cast<std::int16_t>(c.from));
        // The keys go through an ordinary ReadKey, since the level can be changed wherever the
        // program waits for input. ReadKey must also return before the script runs out.
        EXPECT_TRUE(Run(c.keys, [] { console::ReadKey(); })) << c.keys;
        EXPECT_EQ(console::Sys().AccessLevel(), c.to) << c.from << " " << c.keys;
    }
}

}  // namespace
}  // namespace vc::shell
