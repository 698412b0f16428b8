// The conversion with its preview, its journal and its undo, on item files
// of hidden random items: the count before the pass is what the pass then
// changes, the journal names exactly the records changed, the undo gives
// the file back byte for byte and leaves what was changed since; the
// warnings come in their cases only; the dialog shows the preview in the
// frame's free rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "appfiles/item_file.h"
#include "appfiles/state.h"
#include "conversion/change_journal.h"
#include "conversion/conv_fixture.h"
#include "conversion/conversion_run.h"
#include "conversion/conversion_state.h"
#include "conversion/mapping_dialog.h"
#include "core/cp737.h"
#include "platform/console_device.h"
#include "platform/headless_console.h"
#include "records/file_create.h"
#include "records/range.h"
#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::conversion::test {
namespace {

namespace fs = std::filesystem;

struct Selection {
    std::vector<CategoryPair> pairs;
    const char* from;  // "" the lowest code
    const char* to;    // "" the highest code
    const char* mask;  // "" no letter
    std::initializer_list<int> set;
};

class Journal : public ConvFixture {
protected:
    // An item file of count random items (codes of capital letters and
    // digits, the same code in several warehouses now and then, free slots
    // between them) with its index 1, in place of the fixture's.
    void RandomItems(int count, unsigned seed) {
        auto& items = appfiles::Files().items;
        records::UfClose(items.DataH(), items.Data());
        const std::string base = dir_ + "/RND";
        records::CreateDataFile(base, appfiles::kItemRecordSize, count + 10);
        records::CreateIndexFile(base, 1, 16, 2, count * 2 + 20);
        records::UfOpen(items.DataH(), items.Data(), records::OpenMode::kExclusive, base, 0);
        records::UfOpen(items.IndexH(1), items.Index(1), records::OpenMode::kExclusive, base, 1);
        ASSERT_EQ(records::UfStatus(), 0);
        Conversion().itemFileBase = base;
        indexed_ = true;
        std::mt19937 rng(seed);
        const std::string letters = "ABCDEF0123";
        std::set<std::string> used;
        std::vector<std::int32_t> added;
        for (int i = 0; i < count; ++i) {
            appfiles::ItemRecord rec;
            for (auto& b : rec.bytes) b = static_cast<std::uint8_t>(rng() % 250 + 1);
            std::string code;
            do {
                code.clear();
                const int len = 1 + static_cast<int>(rng() % 6);
                for (int k = 0; k < len; ++k) code += letters[rng() % letters.size()];
            } while (!used.insert(code).second);
            rec.SetWarehouse(rng() % 5 == 0 ? 1 : 0);
            rec.SetCode(code);
            rec.bytes[appfiles::item::kAltCode] = 0;
            rec.SetCategory(static_cast<std::uint8_t>(1 + rng() % 5));
            rec.SetVatCategory(static_cast<std::uint8_t>(rng() % 10));
            std::int32_t n = 0;
            records::UfAddRec(items.DataH(), items.Data(), n, rec.data(), rec.bytes.size());
            for (const auto& key : appfiles::ItemKeysOf(rec.data(), 1))
                records::UfInsertKey(items.IndexH(1), items.Index(1), key.data(), n, true);
            ASSERT_EQ(records::UfStatus(), 0);
            added.push_back(n);
        }
        for (std::size_t i = 3; i < added.size(); i += 17) {
            appfiles::ItemRecord rec;
            records::UfReadRec(items.DataH(), items.Data(), added[i], rec.data(), rec.bytes.size(), false);
            for (const auto& key : appfiles::ItemKeysOf(rec.data(), 1))
                records::UfDeleteKey(items.IndexH(1), items.Index(1), key.data(), added[i]);
            records::UfDeleteRec(items.DataH(), items.Data(), added[i]);
        }
        records::UfFlush(items.DataH(), items.Data());
    }
    void TearDown() override {
        auto& items = appfiles::Files().items;
        if (indexed_) records::UfClose(items.IndexH(1), items.Index(1));
        ConvFixture::TearDown();
    }
    std::string Bytes() const {
        auto& items = appfiles::Files().items;
        records::UfFlush(items.DataH(), items.Data());
        std::ifstream in(Conversion().itemFileBase + ".DAT", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void Select(const Selection& s) {
        auto& c = Conversion();
        c.pairCount = static_cast<int>(s.pairs.size());
        for (std::size_t i = 0; i < s.pairs.size(); ++i) {
            c.oldCategory[i + 1] = s.pairs[i].oldCategory;
            c.newCategory[i + 1] = s.pairs[i].newCategory;
        }
        const auto cp = [](const char* utf8) { return Utf8ToCp737(utf8).value_or("?"); };
        c.itemCodeFrom = *s.from ? Key(cp(s.from)) : ItemCodeKey{};
        if (*s.to)
            c.itemCodeTo = Key(cp(s.to));
        else
            c.itemCodeTo.fill(0xFF);
        std::string mask = cp(s.mask);
        mask.resize(kCodeLength, '*');
        c.itemCodeMask = Key(mask);
        c.itemCategorySet.Clear();
        for (int n : s.set) c.itemCategorySet.Add(static_cast<std::uint8_t>(n));
    }
    // The records whose bytes differ, with the VAT category before and after;
    // fails when any other byte changed.
    static std::map<std::int32_t, std::pair<int, int>> Changed(const std::string& a, const std::string& b) {
        std::map<std::int32_t, std::pair<int, int>> out;
        const std::size_t r = appfiles::kItemRecordSize;
        EXPECT_EQ(a.size(), b.size());
        for (std::size_t n = 1; (n + 1) * r <= std::min(a.size(), b.size()); ++n) {
            if (a.compare(n * r, r, b, n * r, r) == 0) continue;
            for (std::size_t i = 0; i < r; ++i) {
                if (i != appfiles::item::kVatCategory) {
                    EXPECT_EQ(a[n * r + i], b[n * r + i]) << "record " << n << " byte " << i;
                }
            }
            out[static_cast<std::int32_t>(n)] = {static_cast<std::uint8_t>(a[n * r + appfiles::item::kVatCategory]),
                                                 static_cast<std::uint8_t>(b[n * r + appfiles::item::kVatCategory])};
        }
        return out;
    }
    static JournalContents Read(const std::string& path) {
        JournalContents j;
        std::string why;
        EXPECT_TRUE(ReadChangeJournal(path, j, why)) << path << ": " << Cp737ToUtf8(why);
        return j;
    }
    // The journal's changes as Changed gives them, and each entry's code
    // as the record holds it.
    static std::map<std::int32_t, std::pair<int, int>> Named(const JournalContents& j, const std::string& file) {
        std::map<std::int32_t, std::pair<int, int>> out;
        const std::size_t r = appfiles::kItemRecordSize;
        for (const JournalChange& ch : j.changes) {
            EXPECT_TRUE(out.emplace(ch.record, std::pair<int, int>{ch.before, ch.after}).second)
                << "twice: " << ch.record;
            EXPECT_EQ(file.compare(static_cast<std::size_t>(ch.record) * r, kItemIdentLength,
                                   reinterpret_cast<const char*>(ch.item.data()), ch.item.size()),
                      0)
                << "record " << ch.record;
        }
        return out;
    }
    bool indexed_ = false;
};

const Selection kSelections[] = {
    {{{7, 9}}, "", "", "", {1, 2, 3, 4, 5}},
    {{{3, 4}}, "B", "G", "", {1, 2}},
    {{{1, 2}}, "", "", "A", {1, 2, 3, 4, 5}},
    {{{9, 1}}, "C", "F", "", {3, 4}},
    {{{2, 5}}, "", "", "*1", {1, 3, 5}},
    {{{1, 2}, {2, 3}, {3, 1}}, "", "", "", {1, 2, 3, 4, 5}},  // each item once, by its category before
    {{{5, 5}}, "", "", "", {1, 2, 3, 4, 5}},                  // old = new: nothing
    {{{0, 0}}, "", "", "", {1, 2, 3, 4, 5}},                  // the empty pair: nothing written
    {{{8, 6}}, "M", "A", "", {1, 2, 3, 4, 5}},                // a range that starts above its end
};

TEST_F(Journal, PreviewCountIsWhatChangesJournalNamesItAndUndoGivesTheFileBack) {
    RandomItems(400, 20261225);
    ASSERT_FALSE(HasFatalFailure());
    const std::string original = Bytes();
    int changing = 0;
    for (const Selection& s : kSelections) {
        SCOPED_TRACE(std::string(s.from) + ".." + s.to + " " + s.mask + " pairs " + std::to_string(s.pairs.size()));
        Select(s);
        const PassOutcome preview = CountChanges();
        ASSERT_TRUE(preview.completed);
        EXPECT_EQ(Bytes(), original) << "the count wrote";
        const PassOutcome o = ConvertWithJournal();
        ASSERT_TRUE(o.completed);
        const std::string after = Bytes();
        const auto changed = Changed(original, after);
        EXPECT_EQ(preview.changed, static_cast<std::int32_t>(changed.size()));
        EXPECT_EQ(o.changed, preview.changed);
        if (changed.empty()) {
            EXPECT_EQ(o.journal, 0) << "a journal of nothing";
            continue;
        }
        ++changing;
        const JournalContents j = Read(o.journalPath);
        EXPECT_EQ(Named(j, after), changed);
        ASSERT_TRUE(j.end.has_value());
        EXPECT_EQ(j.end->outcome, JournalOutcome::kCompleted);
        EXPECT_EQ(j.end->changed, o.changed);
        EXPECT_EQ(j.header.pairs, s.pairs);
        // Undo: the file as it was, and an undo journal of the same records.
        const UndoOutcome u = UndoChanges(j);
        EXPECT_TRUE(u.completed);
        EXPECT_EQ(u.putBack, o.changed);
        EXPECT_TRUE(u.left.empty());
        EXPECT_EQ(Bytes(), original);
        const JournalContents back = Read(u.journalPath);
        EXPECT_EQ(back.header.kind, JournalKind::kUndo);
        EXPECT_EQ(back.header.undoes, j.header.number);
        EXPECT_EQ(back.changes.size(), j.changes.size());
    }
    EXPECT_EQ(changing, 6);  // the last three change nothing
    // The chain: an item of 1 became 2, one of 2 became 3, never 1 to 3.
    Select(kSelections[5]);
    ConvertWithJournal();
    for (const auto& [n, vats] : Changed(original, Bytes()))
        EXPECT_TRUE((vats.first == 1 && vats.second == 2) || (vats.first == 2 && vats.second == 3) ||
                    (vats.first == 3 && vats.second == 1))
            << n;
}

TEST_F(Journal, StopHalfWayTellsTheExactCountAndTheJournalHoldsJustThose) {
    RandomItems(300, 7);
    ASSERT_FALSE(HasFatalFailure());
    const std::string original = Bytes();
    Select(kSelections[0]);
    const std::int32_t total = CountChanges().changed;
    ASSERT_GT(total, 10);
    for (int stopAt : {1, 57, 150, 290}) {
        SCOPED_TRACE("stop at read " + std::to_string(stopAt));
        int asked = 0;
        records::DefaultStopCallback() = [&] { return ++asked == stopAt; };
        Keys("{Dump}{Enter}");
        UpdateItems();
        records::DefaultStopCallback() = [] { return false; };
        const std::string now = Bytes();
        const auto changed = Changed(original, now);
        const auto dumps = Dumps();
        ASSERT_FALSE(dumps.empty());
        const std::string count = std::to_string(changed.size());
        const std::string said = changed.size() == 1 ? "Άλλαξε 1 είδος" : "Άλλαξαν " + count + " είδη";
        EXPECT_NE(dumps[0].find(said + ", ως την εγγραφή "), std::string::npos) << dumps[0];
        EXPECT_NE(dumps[0].find("αν ξανατρέξει, ολοκληρώνει την εργασία"), std::string::npos) << dumps[0];
        const std::vector<std::int32_t> numbers = ChangeJournalNumbers(Conversion().itemFileBase);
        if (changed.empty()) continue;
        ASSERT_FALSE(numbers.empty());
        const JournalContents j = Read(ChangeJournalPath(Conversion().itemFileBase, numbers.back()));
        EXPECT_EQ(Named(j, now), changed);
        ASSERT_TRUE(j.end.has_value());
        EXPECT_EQ(j.end->outcome, JournalOutcome::kStopped);
        // The same mapping again finishes the job.
        const PassOutcome rest = ConvertWithJournal();
        EXPECT_EQ(rest.changed + static_cast<std::int32_t>(changed.size()), total);
        // Both undone, the last first: the file as it was.
        const auto all = ChangeJournalNumbers(Conversion().itemFileBase);
        UndoChanges(Read(ChangeJournalPath(Conversion().itemFileBase, all.back())));
        UndoChanges(Read(ChangeJournalPath(Conversion().itemFileBase, numbers.back())));
        EXPECT_EQ(Bytes(), original);
    }
}

TEST_F(Journal, AtEveryPointOfThePassTheJournalOnDiskNamesEveryRecordChangedOnDisk) {
    // What a kill would leave at that moment: the files as the system has
    // them, the pass's held writes not yet among them.
    RandomItems(700, 99);  // several blocks of the pass
    ASSERT_FALSE(HasFatalFailure());
    const std::string original = Bytes();
    for (const Selection& s : {kSelections[0], kSelections[5]}) {
        Select(s);
        int checks = 0, withChanges = 0;
        bool named = true;
        // The file changes only where the pass writes a block: a look at
        // every fourth record sees each state the file passes through.
        int asked = 0;
        records::DefaultStopCallback() = [&] {
            if (asked++ % 4 != 0) return false;
            std::ifstream in(Conversion().itemFileBase + ".DAT", std::ios::binary);
            std::ostringstream whole;
            whole << in.rdbuf();
            const std::string onDisk = whole.str();
            const auto changed = Changed(original, onDisk);
            ++checks;
            if (changed.empty()) return false;
            ++withChanges;
            const auto numbers = ChangeJournalNumbers(Conversion().itemFileBase);
            JournalContents j;
            std::string why;
            if (numbers.empty() ||
                !ReadChangeJournal(ChangeJournalPath(Conversion().itemFileBase, numbers.back()), j, why))
                return !(named = false);
            std::map<std::int32_t, std::pair<int, int>> entries;
            for (const JournalChange& ch : j.changes) entries[ch.record] = {ch.before, ch.after};
            for (const auto& [n, vats] : changed)
                if (entries.count(n) == 0 || entries[n] != vats) return !(named = false);
            return false;
        };
        const PassOutcome o = ConvertWithJournal();
        records::DefaultStopCallback() = [] { return false; };
        EXPECT_TRUE(named) << "a record reached the file before its journal entry (check " << checks << ")";
        EXPECT_TRUE(o.completed);
        EXPECT_GT(withChanges, 3) << "the writes were never seen half-way";
        UndoChanges(Read(o.journalPath));
        EXPECT_EQ(Bytes(), original);
    }
}

TEST_F(Journal, UndoAfterLaterChangesPutsBackOnlyTheOthersAndListsThem) {
    const auto n = AddItems({{"A1", 1, 7}, {"A2", 1, 7}, {"A3", 1, 7}, {"A4", 1, 7}, {"A5", 1, 7}, {"A6", 1, 3}});
    SelectAll();
    Conversion().oldCategory[1] = 7;
    Conversion().newCategory[1] = 9;
    const std::string before = ItemFileBytes();
    const PassOutcome o = ConvertWithJournal();
    ASSERT_EQ(o.changed, 5);
    auto& items = appfiles::Files().items;
    const auto rewrite = [&](std::int32_t rec, auto change) {
        appfiles::ItemRecord r;
        records::UfReadRec(items.DataH(), items.Data(), rec, r.data(), r.bytes.size(), false);
        change(r);
        records::UfWriteRec(items.DataH(), items.Data(), rec, r.data(), r.bytes.size(), false);
    };
    // A2: another conversion gives it 3; A3: another program gives it 1;
    // A4: freed; A5: another item took its record. A1 is as the conversion
    // left it, with another byte changed since (a price): it is put back.
    rewrite(n[1], [](appfiles::ItemRecord& r) { r.SetVatCategory(3); });
    rewrite(n[2], [](appfiles::ItemRecord& r) { r.SetVatCategory(1); });
    rewrite(n[4], [](appfiles::ItemRecord& r) { r.SetCode("Z9"); });
    rewrite(n[0], [](appfiles::ItemRecord& r) { r.bytes[226] ^= 0x55; });
    FreeSlot(n[3]);
    const UndoOutcome u = UndoChanges(Read(o.journalPath));
    EXPECT_TRUE(u.completed);
    EXPECT_EQ(u.putBack, 1);
    EXPECT_EQ(VatOf(n[0]), 7);
    EXPECT_EQ(VatOf(n[1]), 3);
    EXPECT_EQ(VatOf(n[2]), 1);
    EXPECT_EQ(VatOf(n[4]), 9);
    EXPECT_EQ(VatOf(n[5]), 3);
    ASSERT_EQ(u.left.size(), 4u);
    const std::pair<std::int32_t, int> expected[] = {{n[1], 3}, {n[2], 1}, {n[3], -1}, {n[4], -2}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(u.left[i].change.record, expected[i].first);
        EXPECT_EQ(u.left[i].now, expected[i].second) << "record " << expected[i].first;
        EXPECT_EQ(u.left[i].change.after, 9);
    }
    // The undo's own journal names the one record it put back; undone in
    // turn, that record has the conversion's category again.
    const JournalContents back = Read(u.journalPath);
    ASSERT_EQ(back.changes.size(), 1u);
    EXPECT_EQ(back.changes[0].record, n[0]);
    EXPECT_EQ(UndoChanges(back).putBack, 1);
    EXPECT_EQ(VatOf(n[0]), 9);
    EXPECT_NE(ItemFileBytes(), before);
}

TEST_F(Journal, WarningsComeInTheirCasesOnly) {
    AddItems({{"A100", 1, 7}, {"B200", 1, 7}});
    // The fixture's rates: 1 6.50, 2 13, 3 24, 4 4, 5 9, 6 17, 7 23, 8 0 (no table), 9 36.
    appfiles::Params().vatRate[4] = 0;
    struct Case {
        const char* name;
        std::uint8_t oldCat, newCat;
        const char* from;
        const char* to;
        const char* mask;
        std::vector<std::string> categories, codes;
    } cases[] = {
        {"plain", 7, 9, "A", "C", "", {}, {}},
        {"rate 0.00", 7, 4, "", "", "", {"ΠΡΟΣΟΧΗ : ο νέος συντελεστής 4 έχει ποσοστό 0.00"}, {}},
        {"old = new", 7, 7, "", "", "", {"ΠΡΟΣΟΧΗ : ο παλαιός και ο νέος συντελεστής είναι ο ίδιος (7)"}, {}},
        {"both",
         4,
         4,
         "",
         "",
         "",
         {"ΠΡΟΣΟΧΗ : ο νέος συντελεστής 4 έχει ποσοστό 0.00",
          "ΠΡΟΣΟΧΗ : ο παλαιός και ο νέος συντελεστής είναι ο ίδιος (4)"},
         {}},
        {"empty pair", 0, 0, "", "", "", {"ΠΡΟΣΟΧΗ : ο παλαιός και ο νέος συντελεστής είναι ο ίδιος (0)"}, {}},
        {"start above end", 7, 9, "B", "A", "", {}, {"ΠΡΟΣΟΧΗ : ο κωδικός \"Από\" είναι μετά τον κωδικό \"Εως\""}},
        {"equal bounds", 7, 9, "B", "B", "", {}, {}},
        {"lower case range",
         7,
         9,
         "a",
         "b",
         "",
         {},
         {"ΠΡΟΣΟΧΗ : πεζά γράμματα σε κωδικό ή μάσκα· τα είδη έχουν κεφαλαία"}},
        {"lower case mask",
         7,
         9,
         "",
         "",
         "*b",
         {},
         {"ΠΡΟΣΟΧΗ : πεζά γράμματα σε κωδικό ή μάσκα· τα είδη έχουν κεφαλαία"}},
        {"lower case Greek",
         7,
         9,
         "α",
         "",
         "",
         {},
         {"ΠΡΟΣΟΧΗ : πεζά γράμματα σε κωδικό ή μάσκα· τα είδη έχουν κεφαλαία"}},
        {"digits only", 7, 9, "1", "9", "*1", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select({{{c.oldCat, c.newCat}}, c.from, c.to, c.mask, {1}});
        const MappingWarnings w = WarningsOf(RangeHasLowerCase() && ItemCodesHaveLowerCase());
        std::vector<std::string> categories, codes;
        for (const auto& t : w.categories) categories.push_back(Cp737ToUtf8(t));
        for (const auto& t : w.codes) codes.push_back(Cp737ToUtf8(t));
        EXPECT_EQ(categories, c.categories);
        EXPECT_EQ(codes, c.codes);
        for (const auto& t : w.categories) EXPECT_LE(t.size(), 66u);
        for (const auto& t : w.codes) EXPECT_LE(t.size(), 66u);
    }
    // Codes with lower-case letters of their own: a lower-case range is
    // what the operator means.
    AddItems({{"c300", 1, 7}});
    Select({{{7, 9}}, "a", "d", "", {1}});
    EXPECT_TRUE(WarningsOf(RangeHasLowerCase() && ItemCodesHaveLowerCase()).codes.empty());
}

TEST_F(Journal, DialogShowsThePreviewInTheFreeRowsAndGoesBackWhenNothingWouldChange) {
    AddItems({{"A100", 1, 7}, {"A101", 1, 7}, {"B100", 1, 7}, {"A102", 1, 3}});
    appfiles::Params().vatRate[4] = 0;
    // First 2 -> 9 (no item of 2): nothing would change; Enter goes back,
    // with the categories kept; then 7 -> 4 over codes A to A9.
    Keys(
        "2{Enter}9{Enter}{Enter}{Enter}{Enter}{Enter}{Dump}{Enter}"
        "7{Enter}4{Enter}A{Enter}A9{Enter}{Enter}{Enter}");
    ASSERT_TRUE(AskMappingWithPreview());
    const auto dumps = Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(Row(dumps[0], 20), "       Δεν θα αλλάξει κανένα είδος με αυτά τα στοιχεία.");
    EXPECT_NE(Row(dumps[0], 24).find("Καμία αλλαγή"), std::string::npos) << dumps[0];
    EXPECT_EQ(Row(dumps[0], 10), "       Παλαιός :  2  13.00");
    const std::string screen = static_cast<const platform::HeadlessConsole&>(platform::Console()).ScreenText();
    EXPECT_EQ(Row(screen, 7), "       ΠΡΟΣΟΧΗ : ο νέος συντελεστής 4 έχει ποσοστό 0.00");
    EXPECT_EQ(Row(screen, 8), "");
    EXPECT_EQ(Row(screen, 18), "");
    EXPECT_EQ(Row(screen, 20), "       Θα αλλάξουν 2 είδη.");
    // The dialog's own rows are where they were.
    EXPECT_EQ(Row(screen, 9), "       Συντελεστές Φ.Π.Α.");
    EXPECT_EQ(Row(screen, 11), "       Νέος    :  4  0.00");
    EXPECT_NE(Row(screen, 17).find("Κατηγορίες : 1-99"), std::string::npos);
    // Esc at the notice leaves the dialog.
    Keys("2{Enter}9{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}");
    EXPECT_FALSE(AskMappingWithPreview());
}

TEST_F(Journal, AJournalReadsBackWholeAndATornEndIsWhereItStops) {
    JournalHeader h;
    h.kind = JournalKind::kUndo;
    h.runBy = 'A';
    h.number = 12;
    h.undoes = 11;
    h.workstation = 5;
    h.operatorNumber = -2;
    h.company = 7;
    h.workDate = 0x4A21;
    h.date = 0x4A22;
    h.time = 611;
    h.seconds = 59;
    h.operatorName = "VORN";
    h.hostUser = "λογιστής"_cp.str();
    h.pairs = {{1, 2}, {2, 3}, {0, 0}};
    h.from = Key("A");
    h.to.fill(0xFF);
    h.mask = Key("*1**********");
    h.categories.AddRange(1, 99);
    h.recordsAtStart = 1234;
    h.itemFile = "DATA\\007\\FFEID1";
    const auto bytes = EncodeJournalHeader(h);
    JournalHeader back;
    ASSERT_TRUE(DecodeJournalHeader(bytes.data(), back));
    EXPECT_EQ(EncodeJournalHeader(back), bytes);
    EXPECT_EQ(back.hostUser, h.hostUser);
    EXPECT_EQ(back.pairs, h.pairs);
    auto bad = bytes;
    bad[100] ^= 1;
    EXPECT_FALSE(DecodeJournalHeader(bad.data(), back));

    // A journal whose writer was killed: its room reserved, the last entry
    // half written.
    const auto n = AddItems({{"A1", 1, 7}, {"A2", 1, 7}, {"A3", 1, 7}});
    SelectAll();
    Conversion().oldCategory[1] = 7;
    Conversion().newCategory[1] = 9;
    const PassOutcome o = ConvertWithJournal();
    ASSERT_EQ(o.changed, 3);
    EXPECT_EQ(fs::file_size(o.journalPath), kJournalHeaderSize + 4 * kJournalEntrySize);  // the room cut off
    std::string file;
    {
        std::ifstream in(o.journalPath, std::ios::binary);
        file.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    const std::string torn = file.substr(0, kJournalHeaderSize + 2 * kJournalEntrySize + 9) + std::string(300, '\0');
    std::ofstream(o.journalPath, std::ios::binary | std::ios::trunc) << torn;
    const JournalContents j = Read(o.journalPath);
    ASSERT_EQ(j.changes.size(), 2u);
    EXPECT_EQ(j.changes[1].record, n[1]);
    EXPECT_FALSE(j.end.has_value());
    // A link under a journal's name is not read through.
    const std::string link = ChangeJournalPath(Conversion().itemFileBase, 99);
    ASSERT_EQ(::symlink(o.journalPath.c_str(), link.c_str()), 0);
    JournalContents none;
    std::string why;
    EXPECT_FALSE(ReadChangeJournal(link, none, why));
    // A journal its writer has open is told from one a stopped run left.
    {
        ChangeJournal open;
        ASSERT_EQ(open.Create(Conversion().itemFileBase, HeaderNow(JournalKind::kConversion), 5), 0);
        EXPECT_TRUE(ChangeJournalHeld(open.Path()));
        open.Close(JournalEnd{});
        EXPECT_FALSE(ChangeJournalHeld(open.Path()));
    }
    EXPECT_FALSE(ChangeJournalHeld(o.journalPath));
    // Names: a number or a file name in the company's directory, no path.
    const std::string& base = Conversion().itemFileBase;
    EXPECT_EQ(ChangeJournalNumberOf(base, "3"), 3);
    EXPECT_EQ(ChangeJournalNumberOf(base, "ITEMS.DAT.VCJ000004"), 4);
    EXPECT_EQ(ChangeJournalNumberOf(base, "items.dat.vcj000004"), 4);
    EXPECT_EQ(ChangeJournalNumberOf(base, "../ITEMS.DAT.VCJ000004"), 0);
    EXPECT_EQ(ChangeJournalNumberOf(base, "ITEMS.DAT.IMJ5"), 0);
    EXPECT_EQ(ChangeJournalNumbers(base), (std::vector<std::int32_t>{1, 99, 100}));
}

}  // namespace
}  // namespace vc::conversion::test
