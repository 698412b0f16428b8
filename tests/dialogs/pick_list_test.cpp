#include "dialogs/pick_list.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "dialogs/state.h"
#include "dialogs_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vc::dialogs {
namespace {

class PickLists : public DialogsFixture {
protected:
    List* Make(std::initializer_list<std::pair<const char*, int>> items, int numberWidth = 0) {
        List* l = ListNew(numberWidth);
        for (const auto& [t, v] : items) ListAdd(l, *Utf8ToCp737(t), v);
        return l;
    }
    static std::vector<int> Values(List* l) {
        std::vector<int> v;
        for (ListItem* it = l->first; it; it = it->next) v.push_back(it->value);
        return v;
    }
    // A mouse event waiting before the script's keys.
    void Mouse(int col, int row, std::uint32_t buttons, std::uint32_t flags) {
        platform::InputEvent ev;
        ev.type = platform::InputEvent::Type::Mouse;
        ev.mouse.col = static_cast<std::int16_t>(col);
        ev.mouse.row = static_cast<std::int16_t>(row);
        ev.mouse.buttons = buttons;
        ev.mouse.flags = flags;
        dev->QueueEvent(ev);
    }
};

TEST_F(PickLists, KeyFoldingJoinsTheLettersOfOneKey) {
    struct {
        const char* chars;
        std::uint8_t scan;
    } cases[] = {
        {"aAαΑά", 0x1E}, {"wWς", 0x11}, {"eEεΕέ", 0x12}, {"uUθΘ", 0x16}, {"vVωΩώ", 0x2F},    {"cCψΨ", 0x2E},
        {"1!", 0x02},    {"0)", 0x0B},  {" ", 0x39},     {"/?", 0x35},   {"ϊΪΆ┌\x01", 0x00},
    };
    for (const auto& c : cases) {
        const std::string chars = *Utf8ToCp737(c.chars);
        for (char ch : chars) EXPECT_EQ(KeyFold(static_cast<std::uint8_t>(ch)), c.scan) << c.chars;
    }
    EXPECT_EQ(KeyFold(0x1B), 0x01);
}

TEST_F(PickLists, SingleChoice) {
    struct Case {
        const char* name;
        std::string keys;
        int initial;
        int want;
        const char* text;
        int refusals;
    };
    const Case cases[] = {
        {"initial value selected", "{Enter}", 30, 30, "Γάμμα", 0},
        {"unknown initial: the first", "{Enter}", 99, 10, "Άλφα", 0},
        {"moves and refusals", "{Up}{Down}{Down}{Down}{Down}{Up}{Enter}", 10, 30, "Γάμμα", 2},
        {"End and Home", "{End}{F10}", 10, 40, "Δέλτα", 0},
        {"Esc", "{Down}{Esc}", 10, -1, "", 0},
        {"blank first moves down", " {Enter}", 10, 20, "Βήτα", 0},
        {"type to find, one match chooses", "δ", 10, 40, "Δέλτα", 0},
        {"Latin letter of the same key", "D", 10, 40, "Δέλτα", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        Keys(c.keys);
        List* l = Make({{"Άλφα", 10}, {"Βήτα", 20}, {"Γάμμα", 30}, {"Δέλτα", 40}});
        std::string chosen = "x";
        EXPECT_EQ(PickFromList(l, "Τίτλος"_cp, c.initial, 10, 4, 12, chosen), c.want);
        EXPECT_EQ(chosen, *Utf8ToCp737(c.text));
        EXPECT_EQ(Refusals(), c.refusals);
        EXPECT_EQ(Dialogs().listAction, kListChosen);
    }
}

TEST_F(PickLists, TypeToFindKeepsTheSearchWhileSeveralMatch) {
    // α, A or a: both Αθήνα and Αγρίνιο start with it; the bar goes to the
    // first and the search stays; γ leaves one, which is chosen.
    for (const char* first : {"α", "A", "a"}) {
        ResetAll();
        Keys(std::string(first) + "{Dump}γ");
        List* l = Make({{"Βόλος", 1}, {"Αθήνα", 2}, {"Αγρίνιο", 3}, {"Καβάλα", 4}});
        std::string chosen;
        EXPECT_EQ(PickFromList(l, "Πόλεις"_cp, 1, 10, 4, 12, chosen), 3) << first;
        EXPECT_EQ(chosen, "Αγρίνιο"_cp.view());
    }
    // A letter that matches none clears the search; the bar stays.
    Keys("ζ{Enter}");
    List* l = Make({{"Βόλος", 1}, {"Αθήνα", 2}});
    std::string chosen;
    EXPECT_EQ(PickFromList(l, "Πόλεις"_cp, 2, 10, 4, 12, chosen), 2);
}

TEST_F(PickLists, MultipleChoiceMarks) {
    // Ins marks and moves down; a third mark beyond the maximum of 2 is the
    // alarm; unmarking the first renumbers the second.
    Keys("{Ins}{Ins}{Ins}{Dump}{Home}{Ins}{Enter}");
    List* l = Make({{"Ένα", 0}, {"Δύο", 0}, {"Τρία", 0}, {"Τέσσερα", 0}});
    std::string chosen;
    EXPECT_EQ(PickFromList(l, "Επιλογή"_cp, -2, 10, 4, 12, chosen), 1);
    EXPECT_EQ(Alarms(), 1);
    EXPECT_EQ(Values(l), (std::vector<int>{0, 1, 0, 0}));
    const std::string d = Dumps()[0];
    EXPECT_NE(d.find(" Επιλογή (Πολλ. Επιλ.) "), std::string::npos) << d;
    EXPECT_NE(d.find("│√Ένα"), std::string::npos);
    EXPECT_NE(d.find("│√Δύο"), std::string::npos);
    EXPECT_NE(d.find("│ Τρία"), std::string::npos);
    // The narrowest box still holds the whole footer of multiple choice.
    EXPECT_NE(d.find(" (◄─┘,Esc,Ins,↓↑←→,PgUp,PgDn)│"), std::string::npos) << d;
    // A title of 60 characters or more gets no note.
    Keys("{Dump}{Esc}");
    const std::string title(60, 'T');
    EXPECT_EQ(PickFromList(l, title, -3, 2, 4, 12, chosen), -1);
    EXPECT_EQ(Dumps()[0].find("Πολλ"), std::string::npos);
}

TEST_F(PickLists, NumberedItemsAndTheBoxAtTheRightEdge) {
    Keys("{Dump}{Down}{Enter}");
    List* l = Make({{"Πρώτο", 5}, {"Δεύτερο", 6}}, 2);
    std::string chosen;
    EXPECT_EQ(PickFromList(l, "Λίστα"_cp, 5, 70, 4, 12, chosen), 6);
    EXPECT_EQ(chosen, "Δεύτερο"_cp.view());
    const std::string d = Dumps()[0];
    // Width 27: right edge at 78, left moved to 51; frame at 50 and 79.
    std::istringstream in(d);
    std::string line;
    for (int r = 0; r <= 6; ++r) std::getline(in, line);
    const std::string row = *Utf8ToCp737(line);
    EXPECT_EQ(row.substr(50, 12), "│ 01 : Πρώτο"_cp.view());
    EXPECT_EQ(static_cast<std::uint8_t>(row[79]), 0xB3);
}

TEST_F(PickLists, EmptyListsEditRequestsAndSorting) {
    Keys("{Dump}x");
    List* empty = ListNew(0);
    std::string chosen = "x";
    EXPECT_EQ(PickFromList(empty, "Κενή"_cp, 0, 10, 4, 12, chosen), -1);
    EXPECT_EQ(chosen, "");
    EXPECT_NE(Dumps()[0].find("Δεν υπάρχουν εγγραφές ◄─┘"), std::string::npos);

    List* l = Make({{"Γ", 3}, {"Α", 1}, {"Β", 2}});
    ListSort(l, [](std::string_view a, std::string_view b) { return a.compare(b); });
    EXPECT_EQ(Values(l), (std::vector<int>{1, 2, 3}));
    // Del and Ins do nothing unless edit requests are allowed.
    Keys("{Del}{Ins}{Enter}");
    EXPECT_EQ(PickFromList(l, "Λ"_cp, 2, 10, 4, 12, chosen), 2);
    EXPECT_EQ(Dialogs().listAction, kListChosen);
    Dialogs().allowEditRequests = true;
    Keys("{Del}");
    EXPECT_EQ(PickFromList(l, "Λ"_cp, 2, 10, 4, 12, chosen), 2);
    EXPECT_EQ(Dialogs().listAction, kListDelete);
    Keys("{Down}{Ins}");
    EXPECT_EQ(PickFromList(l, "Λ"_cp, 2, 10, 4, 12, chosen), 3);
    EXPECT_EQ(Dialogs().listAction, kListAdd);
}

TEST_F(PickLists, PagesAndTheMouse) {
    List* l = ListNew(0);
    for (int i = 1; i <= 20; ++i) ListAdd(l, "Item " + std::to_string(i), i);
    std::string chosen;
    // Body of 5 rows (top 4, bottom 12): PgDn to the last row shown, again
    // a page on; PgUp to the first shown.
    Keys("{PgDn}{PgDn}{PgUp}{Down}{Enter}");
    EXPECT_EQ(PickFromList(l, "Σελίδες"_cp, 1, 10, 4, 12, chosen), 7);
    // The mouse: movement over the body moves the bar to the row under it;
    // a click chooses. Body rows are 6 to 10.
    Keys("");
    Mouse(20, 6, 0, platform::kMouseMoved);
    Mouse(20, 8, 0, platform::kMouseMoved);
    Mouse(20, 8, platform::kLeftButton, 0);
    Mouse(20, 8, 0, 0);
    EXPECT_EQ(PickFromList(l, "Σελίδες"_cp, 1, 10, 4, 12, chosen), 3);
    EXPECT_EQ(chosen, "Item 3");
}

TEST_F(PickLists, PickingAFileByItsPattern) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("dlg_pick_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* n : {"B.DAT", "A.DAT", "C.TXT"}) std::ofstream(dir / n) << "x";
    const std::string pattern = dir.string() + "/*.DAT";
    // Enter takes the pattern; two files: the list, sorted; choose the second.
    Keys("{Enter}{Down}{Enter}");
    EXPECT_EQ(PickFile("Αρχείο: "_cp, pattern), dir.string() + "/B.DAT");
    // A typed character starts a new pattern; one match is taken at once.
    Keys(dir.string() + "/*.TXT{Enter}");
    EXPECT_EQ(PickFile("Αρχείο: "_cp, pattern), dir.string() + "/C.TXT");
    // No match: the message, and the pattern is asked again; Esc leaves.
    Keys(dir.string() + "/*.XYZ{Enter}{Dump}{Enter}{Esc}");
    EXPECT_EQ(PickFile("Αρχείο: "_cp, pattern), "");
    EXPECT_NE(Dumps()[0].find("Δεν υπάρχουν τέτοια αρχεία"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vc::dialogs
