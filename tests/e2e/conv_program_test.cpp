// vatconv end to end: installations made by vatconv-admin, the program run
// headless with key scripts, the item file read back through export-items
// and byte by byte.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "conv_support.h"
#include "dialogs/dates.h"
#include "shell/workstation_marker.h"

namespace vc::admin::test {
namespace {

const std::string kDone = "Η εργασία ολοκληρώθηκε επιτυχώς";
const std::string kNone = "Δεν υπάρχουν εγγραφές με αυτά τα στοιχεία";
const std::string kNothing = "Δεν θα αλλάξει κανένα είδος με αυτά τα στοιχεία.";
// Confirmation yes, the final message taken, the login left.
const std::string kYes = "N{Enter}{Dump}{Enter}{Esc}";

const std::string kItems =
    "A100,one,1,7\n"
    "A101,two,2,7\n"
    "B100,three,1,7\n"
    "A102,four,1,3\n"
    "A103,five,4,7\n"
    "C100,six,1,9\n"
    "D100,seven,1,1\n";

// The import takes categories 1 to 9 only: the item of category 0 that
// another program may have left is made in the file itself.
void GiveD100CategoryZero(const std::string& dir) {
    const std::string path = dir + "/DATA/001/FFEID1.DAT";
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t code = bytes.find("D100        ");
    ASSERT_NE(code, std::string::npos);
    ASSERT_EQ(bytes[code - 2 + 206], 1);
    f.seekp(static_cast<std::streamoff>(code - 2 + 206));
    f.put(0);
}

// Positions where the two files differ.
std::vector<std::size_t> Differences(const std::string& a, const std::string& b) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) at.push_back(i);
    return at;
}

TEST_F(ConvRun, OldSevenBecomesNineInEverySelectedItemAndNoOtherByteChanges) {
    MakeItems(kItems);
    GiveD100CategoryZero(Dir());
    const std::string before = ItemFile();
    const ProgramRun run = Run(Login(1) + Mapping(7, 9) + kYes);
    EXPECT_EQ(run.rc, 0) << run.err;
    ASSERT_FALSE(run.screens.empty());
    EXPECT_NE(run.screens[0].find(kDone), std::string::npos) << run.screens[0];
    EXPECT_EQ(Vats(), (std::vector<std::string>{"9", "9", "9", "3", "9", "9", "0"}));
    const std::string after = ItemFile();
    ASSERT_EQ(after.size(), before.size());
    const auto diff = Differences(before, after);
    EXPECT_EQ(diff.size(), 4u);
    for (std::size_t at : diff) {
        EXPECT_EQ(before[at], 7);
        EXPECT_EQ(after[at], 9);
    }
    EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
}

// A script can tell from the exit code whether its conversion was done: a
// login refused ends with 4; a notice at the start (an interrupted run, a
// service key file not taken) takes none of its keys and is said on
// standard error, so that the login and the conversion go on as written.
TEST_F(ConvRun, AScriptedRunIsNeitherRefusedSilentlyNorThrownOffCourseByANotice) {
    MakeItems(kItems);
    const std::vector<std::string> unchanged = Vats();
    const ProgramRun refused = Run("WRONG1{Enter}WRONG2{Enter}WRONG3{Enter}{Dump}{Enter}");
    EXPECT_EQ(refused.rc, 4) << refused.err;
    EXPECT_TRUE(refused.Shows("Απαγορευμένη προσπέλαση"));
    EXPECT_EQ(Vats(), unchanged);

    struct Case {
        const char* what;
        std::function<void()> make;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a run at this workstation that did not end",
         [this] {
             shell::WorkstationMarker m{dialogs::PackDate(15, 3, 115), 9 * 60 + 5, 1, "x", 5, 0};
             const auto bytes = shell::EncodeMarker(m);
             std::ofstream(Dir() + "/SYS/KVT.005", std::ios::binary)
                 .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
         },
         "vatconv: ΠΡΟΣΟΧΗ : Η προηγούμενη εκτέλεση δεν τερματίστηκε κανονικά 15/03/15 09:05, εταιρία 1"},
        {"a service key file that is a directory",
         [this] { std::filesystem::create_directory(Dir() + "/SYS/SERVICE.KEY"); },
         "vatconv: ΠΡΟΣΟΧΗ : Τα κλειδιά υπηρεσίας δεν διαβάστηκαν. Το SYS\\SERVICE.KEY δεν είναι απλό αρχείο."},
    };
    int old = 7, next = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const ProgramRun run = Run(Login(1) + Mapping(old, next) + kYes);
        EXPECT_EQ(run.rc, 0) << run.err;
        EXPECT_TRUE(run.Shows(kDone));
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(Vats()[0], std::to_string(next)) << "the conversion was done";
        std::swap(old, next);
    }
}

// Two runs at one workstation (the same TASK, or none): the second finds
// the first one's marker held and takes it for no interrupted run, and
// leaves it in place for as long as the first goes on.
TEST_F(ConvRun, ASecondRunAtTheSameWorkstationLeavesTheFirstOnesMarkerAlone) {
    MakeItems(kItems);
    const std::string marker = Dir() + "/SYS/KVT.005";
    const int first = Start(Login(1) + "{Pause 4000}{Esc}{Esc}{Esc}", 5, "first");
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(marker)) << "the first run is in company 1";
    const ProgramRun second = Run("ΚΛΕΙΔΙ{Enter}{F6}{Esc}{Esc}");
    EXPECT_EQ(second.rc, 0) << second.err;
    EXPECT_EQ(second.err.find("δεν τερματίστηκε κανονικά"), std::string::npos) << second.err;
    EXPECT_TRUE(std::filesystem::exists(marker)) << "the second run deleted the marker of the first";
    const ProgramRun end = Wait(first, "first");
    EXPECT_EQ(end.rc, 0) << end.err;
    EXPECT_FALSE(std::filesystem::exists(marker)) << "leaving, the first run deletes its marker";
}

TEST_F(ConvRun, RangeMaskAndCategorySetChooseTheItems) {
    MakeItems(kItems);
    GiveD100CategoryZero(Dir());
    const std::string original = ItemFile();
    // The preview above the confirmation counts what then changes; a
    // mapping that changes nothing is told so and the turn left with Esc.
    struct Case {
        const char* name;
        std::string mapping;
        std::vector<std::string> vats;
        const char* preview;
    } cases[] = {
        {"code range", Mapping(7, 9, "A100", "A101"), {"9", "9", "7", "3", "7", "9", "0"}, "Θα αλλάξουν 2 είδη."},
        {"letter in the mask", Mapping(7, 9, "", "", "B"), {"7", "7", "9", "3", "7", "9", "0"}, "Θα αλλάξει 1 είδος."},
        {"range with a mask",
         Mapping(7, 9, "A101", "", "A"),
         {"7", "9", "7", "3", "9", "9", "0"},
         "Θα αλλάξουν 2 είδη."},
        {"category set", Mapping(7, 9, "", "", "", "2,4"), {"7", "9", "7", "3", "9", "9", "0"}, "Θα αλλάξουν 2 είδη."},
        {"set leaves every match out", Mapping(7, 9, "", "", "", "3"), {"7", "7", "7", "3", "7", "9", "0"}, nullptr},
        {"no item of the old category", Mapping(2, 9), {"7", "7", "7", "3", "7", "9", "0"}, nullptr},
        // Category 0 items are found by the empty pair but never written.
        {"empty pair", Mapping(0, 0), {"7", "7", "7", "3", "7", "9", "0"}, nullptr},
        {"empty pair outside the range", Mapping(0, 0, "A", "C"), {"7", "7", "7", "3", "7", "9", "0"}, nullptr},
    };
    const std::string itemPath = Dir() + "/DATA/001/FFEID1.DAT";
    for (const auto& c : cases) {
        std::ofstream(itemPath, std::ios::binary | std::ios::trunc) << original;
        const ProgramRun run = Run(Login(1) + c.mapping + (c.preview ? "{Dump}" + kYes : "{Dump}{Esc}{Esc}"));
        EXPECT_EQ(run.rc, 0) << c.name << run.err;
        ASSERT_FALSE(run.screens.empty()) << c.name;
        EXPECT_NE(run.screens[0].find(c.preview ? c.preview : kNothing), std::string::npos) << c.name << "\n"
                                                                                            << run.screens[0];
        if (c.preview) {
            ASSERT_GE(run.screens.size(), 2u) << c.name;
            EXPECT_NE(run.screens[1].find(kDone), std::string::npos) << c.name << "\n" << run.screens[1];
        } else {
            EXPECT_NE(run.screens[0].find("Καμία αλλαγή"), std::string::npos) << c.name << "\n" << run.screens[0];
            EXPECT_FALSE(run.Shows(kDone) || run.Shows(kNone)) << c.name;
        }
        EXPECT_EQ(Vats(), c.vats) << c.name;
    }
}

TEST_F(ConvRun, EscAtAnyPromptOrANoWritesNothing) {
    MakeItems(kItems);
    const std::string before = ItemFile();
    const std::string scripts[] = {
        "{Esc}",
        "7{Enter}{Esc}",
        "7{Enter}9{Enter}{Esc}",
        "7{Enter}9{Enter}{Enter}{Esc}",
        "7{Enter}9{Enter}{Enter}{Enter}{Esc}",
        "7{Enter}9{Enter}{Enter}{Enter}{Enter}{Esc}",
        Mapping(7, 9) + "{Esc}",
        Mapping(7, 9) + "O{Enter}",
    };
    for (const auto& s : scripts) {
        // Back at the login once the turn is closed: its Esc ends the run.
        const ProgramRun run = Run(Login(1) + s + "{Dump}{Esc}");
        EXPECT_EQ(run.rc, 0) << s << run.err;
        ASSERT_FALSE(run.screens.empty()) << s;
        EXPECT_NE(run.screens[0].find("Κλειδί Χρήστη"), std::string::npos) << s << "\n" << run.screens[0];
        EXPECT_FALSE(run.Shows(kDone) || run.Shows(kNone)) << s;
        EXPECT_EQ(ItemFile(), before) << s;
    }
}

TEST_F(ConvRun, EscDuringThePassKeepsWhatWasConvertedAndSaysHowFarItGot) {
    MakeCompany({"--capacity", "60000", "--vat", "7=17", "--vat", "9=24"});
    std::string rows;
    const int n = 60000;
    for (int i = 0; i < n; ++i) rows += 'C' + std::to_string(100000 + i) + ",item,1,7\n";
    ImportItems(1, rows);
    // The Esc arrives as type-ahead 40 ms after the confirmation.
    const ProgramRun run = Run(Login(1) + Mapping(7, 9) + "N{Enter}{Pause 40}{Esc}{Dump}{Enter}{Esc}");
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_FALSE(run.Shows(kDone) || run.Shows(kNone));
    const auto vats = Vats();
    ASSERT_EQ(vats.size(), static_cast<std::size_t>(n));
    std::size_t converted = 0;
    while (converted < vats.size() && vats[converted] == "9") ++converted;
    EXPECT_GT(converted, 0u);
    EXPECT_LT(converted, vats.size());
    for (std::size_t i = converted; i < vats.size(); ++i) ASSERT_EQ(vats[i], "7") << "record " << i + 1;
    // The box names the exact count and the last record dealt with (every
    // record is converted up to it).
    ASSERT_FALSE(run.screens.empty());
    const std::string count =
        converted >= 1000 ? std::to_string(converted / 1000) + "," + std::to_string(1000 + converted % 1000).substr(1)
                          : std::to_string(converted);
    EXPECT_NE(run.screens[0].find("Άλλαξαν " + count + " είδη, ως την εγγραφή " + std::to_string(converted) + " από " +
                                  std::to_string(n) + "."),
              std::string::npos)
        << run.screens[0];
    EXPECT_NE(run.screens[0].find("αν ξανατρέξει, ολοκληρώνει την εργασία"), std::string::npos) << run.screens[0];
}

TEST_F(ConvRun, EachCompanyOfARunStartsWithAClearedMapping) {
    MakeItems(kItems);
    ASSERT_EQ(RunAdmin({"company", Dir(), "2", "--capacity", "200", "--vat", "7=17", "--vat", "9=24"}).rc, 0);
    ImportItems(2, "X100,other,1,7\n");
    // Company 1 converted; company 2's dialog starts at 0, and Esc there.
    const ProgramRun run =
        Run(Login(1) + Mapping(7, 9) + "N{Enter}{Enter}" + Login(2) + "{Dump}{Enter}{Dump}{Esc}{Esc}{Esc}");
    EXPECT_EQ(run.rc, 0) << run.err;
    ASSERT_GE(run.screens.size(), 2u);
    EXPECT_NE(run.screens[0].find("Εταιρία 2"), std::string::npos) << run.screens[0];
    EXPECT_NE(run.screens[0].find("Παλαιός :  0 "), std::string::npos) << run.screens[0];
    EXPECT_NE(run.screens[1].find("Νέος    :  0 "), std::string::npos) << run.screens[1];
    EXPECT_EQ(Vats(1), (std::vector<std::string>{"9", "9", "9", "3", "9", "9", "1"}));
    EXPECT_EQ(Vats(2), (std::vector<std::string>{"7"}));
}

TEST_F(ConvRun, ACompanyWhoseStepFailsIsClosedAndTheNextOneConverts) {
    MakeItems(kItems);
    ASSERT_EQ(RunAdmin({"company", Dir(), "2", "--capacity", "200", "--vat", "7=17", "--vat", "9=24"}).rc, 0);
    ImportItems(2, "X100,other,1,7\n");
    // Company 1 has lost its tables file: its turn ends after the message.
    std::filesystem::remove(Dir() + "/DATA/001/FFPIN.DAT");
    std::filesystem::remove(Dir() + "/DATA/001/FFPIN.IN1");
    const std::string before = ItemFile(1);
    const ProgramRun run = Run(Login(1) + "{Dump}{Enter}" + Login(2) + Mapping(7, 9) + kYes);
    EXPECT_EQ(run.rc, 3) << run.err;  // company 1 was not converted
    ASSERT_GE(run.screens.size(), 2u);
    EXPECT_NE(run.screens[0].find("Το Αρχείο Πινάκων δεν υπάρχει"), std::string::npos) << run.screens[0];
    EXPECT_NE(run.screens[1].find(kDone), std::string::npos) << run.screens[1];
    EXPECT_EQ(ItemFile(1), before);
    EXPECT_EQ(Vats(2), (std::vector<std::string>{"9"}));
}

TEST_F(ConvRun, ASecondWorkstationFindsTheItemFileTakenDuringTheConversion) {
    MakeItems(kItems);
    // The first workstation holds its final message for four seconds.
    const int first = Start(Login(1) + Mapping(7, 9) + "N{Enter}{Dump}{Pause 4000}{Enter}{Esc}", 5, "first");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ScreensSoFar("first").find(kDone) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(ScreensSoFar("first").find(kDone), std::string::npos);
    const ProgramRun second = Wait(Start(Login(1) + "{Dump}{Enter}{Esc}", 6, "second"), "second");
    const ProgramRun firstRun = Wait(first, "first");
    // The script learns that its company was not converted.
    EXPECT_EQ(second.rc, 3) << second.err;
    ASSERT_FALSE(second.screens.empty());
    EXPECT_NE(second.screens[0].find("Τα αρχεία της εφαρμογής δεν είναι διαθέσιμα"), std::string::npos)
        << second.screens[0];
    EXPECT_EQ(firstRun.rc, 0) << firstRun.err;
    EXPECT_EQ(Vats(), (std::vector<std::string>{"9", "9", "9", "3", "9", "9", "1"}));
}

}  // namespace
}  // namespace vc::admin::test
