/*
 * Runs the opening of a company's application files from end to end against real files in the
 * fixture's directory. A test typically builds a complete company, closes everything, damages or
 * alters one file, queues the keystrokes for the expected screens and then calls
 * OpenApplicationFiles. The outcome is judged by the return value, the dumped screens, the bytes
 * on disk and whether files were left open. Neighbouring steps are covered as well: the creation
 * plan and its sizing form, version upgrades, sales documents, settings and indicative prices.
 */
#include "appfiles/opening.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "appfiles/company_setup.h"
#include "appfiles/item_record.h"
#include "appfiles/memory.h"
#include "appfiles/state.h"
#include "appfiles/upgrade_chain.h"
#include "console/message_box.h"
#include "console/state.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"
#include "records/uf_file.h"
#include "shell/company_data.h"

namespace vc::appfiles {
namespace {

class OpeningTest : public test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // A fixed work date keeps whatever the files are stamped with independent of the day the
        // tests run.
        console::Sys().SetWorkDate(dialogs::PackDate(15, 3, 115));
        shell::CompanyRecord kvt000{}, kvt001{};
        FillDefaultSlots(kvt000, kvt001);
        shell::WriteParameterFile(Path("@KVT000.PGF"), kvt000);
        shell::WriteParameterFile(Path("@KVT001.PGF"), kvt001);
    }
    // The opening compares the warehouse count in Params() with the one stored in the item file
    // header, so both are set from the same argument. The empty key queue means that creation is
    // expected to ask nothing.
    void MakeCompany(int warehouses = 1) {
        CompanySetup setup;
        setup.itemCapacity = 50;
        setup.otherCount = 5;
        setup.warehouses = warehouses;
        Keys("");
        ASSERT_TRUE(CreateCompanyApplicationFiles(setup));
        Params().warehouseCount = static_cast<std::int16_t>(warehouses);
    }
    // Rewrites the version tag of the shared memory record.
    void StampVersion(std::string_view tag) {
        // Opens @FFMEM1 exclusively through a local AppFile, so it must be called while the
        // application files are closed. The whole record is read and written back, which leaves
        // everything except the tag as it was.
        AppFile m;
        ASSERT_TRUE(OpenAppFile(m, records::OpenMode::kExclusive, Path("@FFMEM1"), 0).ok());
        std::array<std::uint8_t, kMemorySize> rec{};
        records::UfReadRec(m.DataH(), m.Data(), 1, rec.data(), rec.size(), false);
        SetMemoryVersion(rec.data(), tag);
        records::UfWriteRec(m.DataH(), m.Data(), 1, rec.data(), rec.size(), false);
        CloseAppFile(m);
    }
    std::string StoredVersion() {
        AppFile m;
        EXPECT_TRUE(OpenAppFile(m, records::OpenMode::kShared, Path("@FFMEM1"), 0).ok());
        std::array<std::uint8_t, kMemorySize> rec{};
        records::UfReadRec(m.DataH(), m.Data(), 1, rec.data(), rec.size(), false);
        CloseAppFile(m);
        return MemoryVersion(rec.data());
    }
    // Looks at the ten files listed here. The currency handle and the sales files are outside it
    // and are checked separately where they matter.
    static bool NothingOpen() {
        AppFileSet& f = Files();
        for (AppFile* a : {&f.memory, &f.accounts, &f.items, &f.relations, &f.barcodes, &f.altPrices, &f.salespeople,
                           &f.quantityDiscounts, &f.altSuppliers, &f.specifications})
            if (a->IsOpen()) return false;
        return true;
    }
};

TEST_F(OpeningTest, ACompanyWithAllFilesOpensAndCloses) {
    MakeCompany();
    for (const char* f : {"@FFEID1.DAT", "@FFEID1.IN1", "@FFEID1.IN2", "@FFPEL1.IN2", "@FFMEM1.DAT", "@FFMEM11.DAT",
                          "@FFSYNT.IN1", "@FFCURR.DAT", "@FFAXIO.IN1", "@FPRMAX"})
        EXPECT_TRUE(HostExists(f)) << f;
    // These belong to optional features and are not part of a default company; the tables file
    // appears only after CreateTablesFile below.
    for (const char* f : {"@FFPIN.DAT", "@FFKIN.DAT", "@FFPART.DAT", "@FFPELM1.DAT"}) EXPECT_FALSE(HostExists(f)) << f;
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
    shell::ReadCompanyData();
    EXPECT_EQ(shell::EuroRate(shell::Shell().companyData), 340.75);
    ASSERT_TRUE(CreateTablesFile(100));
    EXPECT_TRUE(HostExists("@FFPIN.IN1"));
    Keys("");
    EXPECT_TRUE(OpenApplicationFiles(records::OpenMode::kExclusive));
    EXPECT_TRUE(App().filesOpen);
    // The spinner the opening stepped is blanked once the files are open.
    EXPECT_EQ(StatusText().substr(0, 1).find_first_not_of(' '), std::string::npos) << StatusText();
    EXPECT_TRUE(Files().items.IsOpen());
    EXPECT_TRUE(Files().items.Index(2).open);
    EXPECT_EQ(Currency().year.bookCurrency, 1);
    CloseApplicationFiles();
    EXPECT_FALSE(App().filesOpen);
    EXPECT_TRUE(NothingOpen());
}

}  // namespace
}  // namespace vc::appfiles

namespace vc::appfiles {
namespace {

TEST_F(OpeningTest, AMissingSecondAccountsIndexRunsToTheEndAndAsksForTheRebuild) {
    MakeCompany();
    // The second accounts index is a special case: its absence does not end the opening at once,
    // but the call still returns false and asks for an index rebuild.
    std::filesystem::remove(HostPath("@FFPEL1.IN2"));
    Keys("{Dump}{Enter}");
    EXPECT_FALSE(OpenApplicationFiles(records::OpenMode::kExclusive));
    EXPECT_NE(Dumps().find(test::Utf8("Aνακατασκευή Index\" του αρχείου"_cp)), std::string::npos);
    EXPECT_NE(Dumps().find(test::Utf8("Λογαριασμών"_cp)), std::string::npos);
    // Everything was opened up to the currencies, then closed again.
    EXPECT_TRUE(NothingOpen());
    // A zero handle shows that the currency file, which NothingOpen does not cover, was closed
    // too.
    EXPECT_EQ(Currency().handle, 0);

    // Any other missing index stops the opening at once.
    Keys("{Dump}{Enter}");
    // The accounts index is still missing at this point, yet the message to expect is the one
    // about the item file.
    std::filesystem::remove(HostPath("@FFEID1.IN2"));
    EXPECT_FALSE(OpenApplicationFiles(records::OpenMode::kExclusive));
    EXPECT_NE(Dumps().find(test::Utf8("Προσοχή : Το Αρχείο Ειδών Αποθήκης δεν υπάρχει"_cp)), std::string::npos);
}

TEST_F(OpeningTest, AMissingSharedMemoryFile) {
    MakeCompany();
    std::filesystem::remove(HostPath("@FFMEM1.DAT"));
    // In year 2 a missing memory file is reported as missing files. In year 1 the same situation
    // leads to the creation form instead, as a later test shows.
    App().yearNumber = 2;
    Keys("{Dump}{Enter}");
    EXPECT_FALSE(OpenApplicationFiles(records::OpenMode::kExclusive));
    EXPECT_NE(Dumps().find(test::Utf8("Τα αρχεία της εφαρμογής δεν υπάρχουν"_cp)), std::string::npos);
}

TEST_F(OpeningTest, NewerFilesForOrdinaryAndServiceOperators) {
    MakeCompany();
    StampVersion("(V.9.76)");
    console::Sys().SetAccessLevel(0);
    Keys("{Enter}{Enter}{Enter}");
    // The exception leaves OpenApplicationFiles early, so the files are closed by hand before
    // StoredVersion opens @FFMEM1 again.
    EXPECT_THROW(OpenApplicationFiles(records::OpenMode::kExclusive), console::FatalErrorExit);
    CloseApplicationFiles();
    EXPECT_EQ(StoredVersion(), "(V.9.76)");

    // Level -1 gets a warning and may continue. The opening then writes the program's own tag, so
    // the stored version goes down from 9.76 to 9.75.
    console::Sys().SetAccessLevel(-1);
    Keys("{Dump}{Enter}");
    EXPECT_TRUE(OpenApplicationFiles(records::OpenMode::kExclusive));
    CloseApplicationFiles();
    EXPECT_NE(Dumps().find(test::Utf8("ασύμβατη με αρχεία (V.9.76)"_cp)), std::string::npos);
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
}

TEST_F(OpeningTest, OlderFilesAreStampedOnlyAfterTheWholeChain) {
    MakeCompany();
    StampVersion("(V.9.45)");
    std::string ran;
    // Each real upgrade step is replaced by one that records its version and reports success. The
    // order of the chain can then be checked without converting any file.
    for (const auto& e : UpgradeChain())
        RegisterVersionStep(e.version, [&ran, v = std::string(e.version)](records::OpenMode) {
            ran += v + " ";
            return true;
        });
    // The answer O stops the chain after the 9.65 step. The tag stays at 9.45 although three steps
    // succeeded, so the next opening starts again from the old version.
    Keys("O{Enter}");
    EXPECT_FALSE(OpenApplicationFiles(records::OpenMode::kExclusive));
    EXPECT_EQ(ran, "(V.9.59) (V.9.60) (V.9.65) ");
    EXPECT_EQ(StoredVersion(), "(V.9.45)");
    // This time three questions are answered with N, the chain reaches its end and the new tag is
    // stored.
    Keys("N{Enter}N{Enter}N{Enter}");
    EXPECT_TRUE(OpenApplicationFiles(records::OpenMode::kExclusive));
    CloseApplicationFiles();
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
}

TEST_F(OpeningTest, AnItemFileBuiltForOtherWarehousesOrWithoutPeriods) {
    MakeCompany(3);
    // The files were built for three warehouses; claiming four must stop the opening with the
    // request to reorganise the warehouse files.
    Params().warehouseCount = 4;
    Keys("{Dump}{Enter}");
    EXPECT_FALSE(OpenApplicationFiles(records::OpenMode::kExclusive));
    EXPECT_NE(Dumps().find(test::Utf8("Πρέπει να αναδιαρθρωθούν τα αρχεία αποθήκης"_cp)), std::string::npos);
    EXPECT_TRUE(NothingOpen());

    // The count matches the header again, so the zero period count written below is the only thing
    // left to object to.
    Params().warehouseCount = 3;
    AppFile items;
    ASSERT_TRUE(OpenAppFile(items, records::OpenMode::kExclusive, Path("@FFEID1"), 0).ok());
    std::array<std::uint8_t, kItemHeaderSize> h{};
    AppHeader(items, h.data(), h.size(), false);
    EXPECT_EQ(GetI16(h.data(), itemhdr::kWarehouseCount), 3);
    EXPECT_EQ(h[itemhdr::kPeriodCount], 12);
    h[itemhdr::kPeriodCount] = 0;
    AppHeader(items, h.data(), h.size(), true);
    CloseAppFile(items);
    Keys("{Dump}{Enter}");
    EXPECT_FALSE(OpenApplicationFiles(records::OpenMode::kExclusive));
    EXPECT_NE(Dumps().find(test::Utf8("Δεν έχει γίνει ορισμός περιόδων χρήσης"_cp)), std::string::npos);
}

TEST_F(OpeningTest, SalesFilesClosedApartOpenWithTheWarningOnly) {
    MakeCompany();
    shell::OpenCompanyParameters("KVT000");
    ASSERT_TRUE(OpenSalesDocuments(records::OpenMode::kExclusive));
    // One complete open and close leaves date stamps in the file headers, which gives the next
    // opening something to compare.
    CloseSalesDocuments();
    AppFile lines;
    ASSERT_TRUE(OpenAppFile(lines, records::OpenMode::kExclusive, Path("@FFGRPP1"), 0).ok());
    std::array<std::uint8_t, 298> area{};
    AppHeader(lines, area.data(), area.size(), false);
    EXPECT_NE(GetU16(area.data(), 0), 0);  // stamped with the date
    // Adding one to the second header word of the lines file alone makes it disagree with the
    // other sales files, as if it had been closed at another time.
    PutU16(area.data(), 2, static_cast<std::uint16_t>(GetU16(area.data(), 2) + 1));
    AppHeader(lines, area.data(), area.size(), true);
    CloseAppFile(lines);
    Keys("{Dump}{Enter}");
    // The mismatch is reported, but the opening still succeeds and all the way through: the
    // payments file is open as well.
    EXPECT_TRUE(OpenSalesDocuments(records::OpenMode::kExclusive));
    EXPECT_NE(Dumps().find(test::Utf8("Τα Αρχεία Παραστατικών Πωλήσεων δεν έκλεισαν ταυτόχρονα."_cp)),
              std::string::npos);
    EXPECT_TRUE(Files().payments.IsOpen());
    CloseSalesDocuments();
    EXPECT_FALSE(Files().salesDocs.IsOpen());
}

TEST_F(OpeningTest, AnItemFileHeldByAnotherProcess) {
    MakeCompany();
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // The exclusive hold has to come from a second process to stand for another user. The ready
    // pipe tells the parent that the child has the file, and the done pipe keeps the child alive
    // until the parent has tried to open it.
    const pid_t child = fork();
    if (child == 0) {
        AppFile items;
        char c = OpenAppFile(items, records::OpenMode::kExclusive, Path("@FFEID1"), 0).ok() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // _exit ends the child without running the test framework's or the fixture's cleanup a
        // second time; the system closes its files.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    Keys("{Dump}{Enter}");
    EXPECT_FALSE(OpenApplicationFiles(records::OpenMode::kExclusive));
    (void)!write(done[1], "x", 1);
    // The child must be gone before the last opening below, otherwise the item file could still be
    // held.
    waitpid(child, nullptr, 0);
    EXPECT_NE(Dumps().find(test::Utf8("Το αρχείο Ειδών Αποθήκης δεν είναι διαθέσιμο"_cp)), std::string::npos);
    EXPECT_TRUE(NothingOpen());
    EXPECT_TRUE(OpenApplicationFiles(records::OpenMode::kExclusive));
    CloseApplicationFiles();
}

}  // namespace
}  // namespace vc::appfiles

#include "appfiles/currency_file.h"
#include "appfiles/indicative_prices.h"
#include "appfiles/item_file.h"
#include "appfiles/messages.h"

namespace vc::appfiles {
namespace {

TEST_F(OpeningTest, IndicativePricesOfEveryWarehouseRecord) {
    MakeCompany(2);
    Params().warehouseList[0] = 1;
    Params().warehouseList[1] = 2;
    Keys("");
    ASSERT_TRUE(OpenApplicationFiles(records::OpenMode::kExclusive));
    // The rate, the decimals and the book currency have to be in place before
    // LoadCurrencyParameters, which takes the working values from them.
    shell::SetEuroData(shell::Shell().companyData, 340.75, dialogs::PackDate(1, 1, 102), 2);
    Currency().year.bookCurrency = 2;  // books in drachmas: the euro is second
    LoadCurrencyParameters();
    // An item has a general record under warehouse 0 and one for each warehouse in the list, here
    // 1 and 2. The wholesale prices are 1000, 2000 and 3000.
    for (int w = 0; w <= 2; ++w) {
        ItemRecord r;
        r.SetWarehouse(w);
        r.SetCode("P-1");
        r.SetIndexText1("Item");
        r.SetWholesalePrice(1000 * (w + 1));
        r.SetRetailPrice(0);
        r.SetAltRetailPrice(7.5);
        ASSERT_NE(AddItem(Files().items, r), 0);
    }
    Keys("{Enter}");
    EXPECT_TRUE(UpdateIndicativePrices());
    for (int w = 0; w <= 2; ++w) {
        ItemRecord r;
        ASSERT_NE(FindItem(Files().items, "P-1", w, r), 0);
        // Drachmas are divided by 340.75 and rounded to two decimals: 1000 gives 2.9347 and so
        // 2.93, 2000 gives 5.87 and 3000 gives 8.80.
        EXPECT_DOUBLE_EQ(r.AltWholesalePrice(), w == 0 ? 2.93 : w == 1 ? 5.87 : 8.8) << w;
        EXPECT_DOUBLE_EQ(r.AltRetailPrice(), 7.5);  // no retail price: kept
    }
    CloseApplicationFiles();
}

TEST_F(OpeningTest, AMissingWarehouseRecordStopsThePricesWithTheRebuildMessage) {
    MakeCompany(2);
    Params().warehouseList[0] = 1;
    Params().warehouseList[1] = 2;
    Keys("");
    ASSERT_TRUE(OpenApplicationFiles(records::OpenMode::kExclusive));
    shell::SetEuroData(shell::Shell().companyData, 340.75, dialogs::PackDate(1, 1, 102), 2);
    Currency().year.bookCurrency = 2;
    LoadCurrencyParameters();
    for (int w : {0, 1}) {  // the record of warehouse 2 is missing
        ItemRecord r;
        r.SetWarehouse(w);
        r.SetCode("P-1");
        r.SetIndexText1("Item");
        r.SetWholesalePrice(1000);
        ASSERT_NE(AddItem(Files().items, r), 0);
    }
    // The first Enter answers the question before the update; the dump then catches the box raised
    // by the missing record.
    Keys("{Enter}{Dump}{Enter}");
    EXPECT_FALSE(UpdateIndicativePrices());
    // Every line of the box that asks for the item file's index rebuild.
    const std::string box = RebuildIndexText(2);
    for (std::size_t from = 0; from <= box.size();) {
        // The bar separates the lines of the box. After the last bar find returns npos, which min
        // turns into the end of the text, and the next start then lies past the end and finishes
        // the loop.
        const std::size_t bar = std::min(box.find('|', from), box.size());
        const std::string line = box.substr(from, bar - from);
        // Trailing blanks are cut before the search. For a line of blanks only, npos + 1 wraps to
        // 0 and an empty string is searched, which matches.
        EXPECT_NE(Dumps().find(test::Utf8(line.substr(0, line.find_last_not_of(' ') + 1))), std::string::npos)
            << test::Utf8(line);
        from = bar + 1;
    }
    // The title is compared from its eighth character on, since in the box a rule of seven dashes
    // stands in front of the name.
    EXPECT_NE(box.find(FileTitle(2).substr(7)), std::string::npos);
    CloseApplicationFiles();
}

}  // namespace
}  // namespace vc::appfiles

#include "appfiles/creation_files.h"
#include "appfiles/creation_plan.h"

namespace vc::appfiles {
namespace {

TEST_F(OpeningTest, TheCreationPlanSeesWhatIsOnDisk) {
    MakeCompany();
    FileCatalogue cat;
    BuildFileCatalogue(cat, 1);
    shell::CompanyRecord kvt001{}, kvt000{};
    FillDefaultSlots(kvt000, kvt001);
    CreationPlan plan;
    EXPECT_EQ(ExaminePlan(cat, kvt001.data(), plan), PlanOutcome::AllExist);
    EXPECT_EQ(plan.line[2].state, LineState::Existing);
    EXPECT_EQ(plan.line[2].count, 0);
    // A file made for 50 items takes 51 records, because one record more than the capacity is
    // allocated.
    EXPECT_GT(plan.line[2].space, 51.0 * 2240);
    EXPECT_EQ(plan.line[28].state, LineState::NotWanted);
    // Removes data files together with their indexes where they have them, which moves the plan
    // from AllExist to Ready.
    for (const char* f : {"@FFPOL1.DAT", "@FFMEM1.DAT", "@FFSXOL1.DAT", "@FFSXOL1.IN1", "@FFSXOL1.IN2"})
        std::filesystem::remove(HostPath(f));
    EXPECT_EQ(ExaminePlan(cat, kvt001.data(), plan), PlanOutcome::Ready);
    EXPECT_EQ(plan.line[3].count, 99);
    EXPECT_EQ(plan.line[16].count, 1);
    EXPECT_EQ(plan.line[17].state, LineState::Missing);
    EXPECT_GT(plan.freeSpace, 0);
    EXPECT_DOUBLE_EQ(plan.Reserved(), 100.0 * 768 + 2.0 * 7168);
    SetCreationCount(plan, cat, 17, 20);
    ASSERT_TRUE(CreatePlannedFiles(cat, plan, {}));
    EXPECT_EQ(ExaminePlan(cat, kvt001.data(), plan), PlanOutcome::AllExist);
    EXPECT_EQ(plan.line[3].count, 99);
    EXPECT_EQ(plan.line[16].count, 1);
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
}

}  // namespace
}  // namespace vc::appfiles

namespace vc::appfiles {
namespace {

TEST_F(OpeningTest, ACountBeyondTheFreeSpaceIsRefusedAndSetBackToZero) {
    MakeCompany();
    for (const char* f : {"@FFMEM1.DAT", "@FFEID1.DAT", "@FFEID1.IN1", "@FFEID1.IN2"})
        std::filesystem::remove(HostPath(f));
    FileCatalogue cat;
    BuildFileCatalogue(cat, 1);
    shell::CompanyRecord kvt000{}, kvt001{};
    FillDefaultSlots(kvt000, kvt001);
    CreationPlan plan;
    ASSERT_EQ(ExaminePlan(cat, kvt001.data(), plan), PlanOutcome::Ready);
    // The count field is eight characters wide. If even 99999999 items need less than twice the
    // free space, no count that can be typed would be sure to trigger the refusal, so the test is
    // skipped.
    if (FileSpaceFor(cat[2], 99999999) < 2 * plan.freeSpace) GTEST_SKIP() << "the disk is too large to fill";
    // Twice the free space of item records: refused, then Esc creates nothing.
    const long count = static_cast<long>(2 * plan.freeSpace / kItemRecordSize);
    // The three dumps catch the form as first shown, the refusal box and the form drawn again
    // after it.
    Keys("{Dump}" + std::to_string(count) + "{Enter}{Dump}{Enter}{Dump}{Esc}{Enter}");
    EXPECT_FALSE(OpenApplicationFiles(records::OpenMode::kExclusive));
    const std::string d = Dumps();
    const std::size_t refused = d.find(test::Utf8("Προσοχή : Δεν Υπάρχει Διαθέσιμος Χώρος"_cp));
    ASSERT_NE(refused, std::string::npos) << d;
    // The page drawn after the box shows the item count back at 0.
    const std::size_t zero = d.rfind(test::Utf8("Ειδών Αποθήκης"_cp) + std::string(22, ' ') + "[       0]");
    EXPECT_TRUE(zero != std::string::npos && zero > refused) << d;
    EXPECT_FALSE(HostExists("@FFEID1.DAT"));
    EXPECT_FALSE(HostExists("@FFMEM1.DAT"));
}

TEST_F(OpeningTest, AMissingSharedMemoryFileInTheCurrentYearOffersTheCreation) {
    MakeCompany();
    std::filesystem::remove(HostPath("@FFMEM1.DAT"));
    std::filesystem::remove(HostPath("@FFSXOL1.DAT"));
    // The sizing form: 25 records for the invoicing remarks, then F10.
    Keys("{Dump}{Down}{Down}{Down}25{Enter}{Dump}{F10}{Dump}{Enter}");
    EXPECT_TRUE(OpenApplicationFiles(records::OpenMode::kExclusive));
    CloseApplicationFiles();
    const std::string d = Dumps();
    EXPECT_NE(d.find(test::Utf8("Δημιουργία Αρχείων - Σελ.1"_cp)), std::string::npos);
    EXPECT_NE(d.find(test::Utf8("Η Δημιουργία των Αρχείων έγινε"_cp)), std::string::npos);
    EXPECT_TRUE(HostExists("@FFMEM1.DAT"));
    // 25 records were asked for and one extra is allocated: 26 x 192 = 4992 bytes.
    EXPECT_EQ(ReadHostFile("@FFSXOL1.DAT").size(), 26u * 192);
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
}

}  // namespace
}  // namespace vc::appfiles

namespace vc::appfiles {
namespace {

TEST_F(OpeningTest, UndefinedYearDataAreEnteredAtTheOpening) {
    MakeCompany();
    AppFile acc;
    ASSERT_TRUE(OpenAppFile(acc, records::OpenMode::kExclusive, Path("@FFPEL1"), 0).ok());
    std::array<std::uint8_t, 1312> h{};
    AppHeader(acc, h.data(), h.size(), false);
    // Clearing the defined flag makes the opening ask for the year data, although the rest of the
    // header is intact.
    h[yeardata::kDefined] = 0;
    AppHeader(acc, h.data(), h.size(), true);
    CloseAppFile(acc);
    // The national currency (second line), decimals 3, 2, 4, 2, 1, Enter.
    Keys("{Dump}{Down}{Enter}3{Enter}2{Enter}4{Enter}2{Enter}1{Enter}{Dump}{Enter}");
    EXPECT_TRUE(OpenApplicationFiles(records::OpenMode::kExclusive));
    CloseApplicationFiles();
    EXPECT_NE(Dumps().find(test::Utf8("Εισαγωγή Στοιχείων Χρήσης"_cp)), std::string::npos);
    EXPECT_NE(Dumps().find(test::Utf8("Επιλογή Νομίσματος"_cp)), std::string::npos);
    // Reading the header again from disk shows that the answers were saved; the last check covers
    // the copy in memory.
    ASSERT_TRUE(OpenAppFile(acc, records::OpenMode::kShared, Path("@FFPEL1"), 0).ok());
    AppHeader(acc, h.data(), h.size(), false);
    CloseAppFile(acc);
    const YearData y = ReadYearData(h.data());
    EXPECT_TRUE(y.defined);
    EXPECT_EQ(y.bookCurrency, 2);
    EXPECT_EQ(y.qtyADecimals, 3);
    EXPECT_EQ(y.qtyBDecimals, 2);
    EXPECT_EQ(y.priceDecimals, 4);
    EXPECT_EQ(y.valueDecimals, 2);
    EXPECT_EQ(y.specDecimals, 1);
    EXPECT_EQ(Currency().year.bookCurrency, 2);
}

}  // namespace
}  // namespace vc::appfiles

namespace vc::appfiles {
namespace {

TEST_F(OpeningTest, WithoutTheSpecialCurrenciesTheDefinitionIsAsked) {
    MakeCompany();
    // An empty table replaces the one made with the company, so the national currency and the euro
    // are both undefined. Esc at their definition makes the opening fail and close what it had
    // opened.
    ASSERT_TRUE(WriteCurrencyTable(CurrencyTable{}));
    Keys("{Dump}{Esc}");
    EXPECT_FALSE(OpenApplicationFiles(records::OpenMode::kExclusive));
    EXPECT_NE(Dumps().find(test::Utf8("Ορισμός Εθνικού Νομίσματος και Νομίσματος ΕΥΡΩ"_cp)), std::string::npos);
    EXPECT_TRUE(NothingOpen());
}

}  // namespace
}  // namespace vc::appfiles

#include "appfiles/params_load.h"

namespace vc::appfiles {
namespace {

TEST_F(OpeningTest, SettingsOfTheDefinitionAndTheHeaders) {
    MakeCompany();
    shell::CompanyRecord kvt000{}, kvt001{};
    FillDefaultSlots(kvt000, kvt001);
    // This bit in the KVT000 record is what comes back as Settings().replacementCodes below.
    PutU16(kvt000.data(), 472, 0x0008);
    shell::WriteParameterFile(Path("@KVT000.PGF"), kvt000);
    AppFile items;
    ASSERT_TRUE(OpenAppFile(items, records::OpenMode::kExclusive, Path("@FFEID1"), 0).ok());
    std::array<std::uint8_t, kItemHeaderSize> h{};
    AppHeader(items, h.data(), h.size(), false);
    // Header bytes 1285 to 1304 get the values 1 to 20, so both the position and the order of the
    // copied block can be checked.
    for (int i = 0; i < 20; ++i) h[1285 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    AppHeader(items, h.data(), h.size(), true);
    CloseAppFile(items);
    // The first byte becomes the selected warehouse, here 2. The explicit lengths are needed
    // because the content includes zero bytes.
    WriteHostFile("@USERDATA.000", std::string("\x02", 1) + std::string(1023, '\0'));
    // Starts from the other year to show that LoadSettings puts the number back to 1.
    App().yearNumber = 2;
    Keys("");
    LoadSettings();
    EXPECT_EQ(App().yearNumber, 1);
    EXPECT_TRUE(Settings().replacementCodes);
    EXPECT_EQ(Settings().itemHeaderBytes[0], 1);
    EXPECT_EQ(Settings().itemHeaderBytes[19], 20);
    EXPECT_EQ(Settings().selectedWarehouse, 2);
    EXPECT_EQ(Currency().year.bookCurrency, 1);
    EXPECT_TRUE(HostExists("@VT39.PRM"));
    EXPECT_NE(StatusText().find(std::string("Χρ:Τρέχ.  ΑΧ:02"_cp)), std::string::npos) << test::Utf8(StatusText());
    // The replacement codes file is then part of the opening.
    std::filesystem::remove(HostPath("@FFANT.DAT"));
    Keys("{Dump}{Enter}");
    EXPECT_FALSE(OpenApplicationFiles(records::OpenMode::kExclusive));
    EXPECT_NE(Dumps().find(test::Utf8("Κωδ. Αντικατάστασης"_cp)), std::string::npos);
}

}  // namespace
}  // namespace vc::appfiles

namespace vc::appfiles {
namespace {

TEST_F(OpeningTest, TheSizingFormWantsBothFilesOfADocumentPair) {
    MakeCompany();
    // The missing memory file is what leads to the sizing form; the other three make the documents
    // and their lines appear there as files to create.
    for (const char* f : {"@FFMEM1.DAT", "@FFPARP1.DAT", "@FFPARP1.IN1", "@FFGRPP1.DAT"})
        std::filesystem::remove(HostPath(f));
    // Documents 10, lines left 0: refused at the lines; then 20 lines.
    Keys("10{Enter}{F10}{Dump}{Enter}20{Enter}{F10}{Enter}");
    EXPECT_TRUE(OpenApplicationFiles(records::OpenMode::kExclusive));
    CloseApplicationFiles();
    EXPECT_NE(Dumps().find(test::Utf8("Ο αριθμός εγγραφών του αρχείου είναι ασυμπλήρωτος"_cp)), std::string::npos);
    // Each file holds one record more than requested: 11 x 1384 = 15224 bytes for 10 documents and
    // 21 x 484 = 10164 for 20 lines.
    EXPECT_EQ(ReadHostFile("@FFPARP1.DAT").size(), 11u * 1384);
    EXPECT_EQ(ReadHostFile("@FFGRPP1.DAT").size(), 21u * 484);
}

TEST_F(OpeningTest, EscLeavesTheSizingFormWithoutCreating) {
    MakeCompany();
    std::filesystem::remove(HostPath("@FFMEM1.DAT"));
    // Esc abandons the form, the opening returns false and the memory file stays absent.
    Keys("{Esc}{Enter}");
    EXPECT_FALSE(OpenApplicationFiles(records::OpenMode::kExclusive));
    EXPECT_FALSE(HostExists("@FFMEM1.DAT"));
}

}  // namespace
}  // namespace vc::appfiles

namespace vc::appfiles {
namespace {

TEST_F(OpeningTest, MissingEuroDataAreAskedWithTheCompanyForm) {
    MakeCompany();
    // Rate and date are zeroed only in the company data held in memory, after the company was
    // created with 340.75.
    shell::SetEuroData(shell::Shell().companyData, 0, 0, 2);
    // F10 accepts the form without typing anything, and the rate is nevertheless 340.75
    // afterwards.
    Keys("{Dump}{F10}");
    EXPECT_TRUE(OpenApplicationFiles(records::OpenMode::kExclusive));
    CloseApplicationFiles();
    EXPECT_NE(Dumps().find(test::Utf8("Στοιχεία ΕΥΡΩ Εταιρίας"_cp)), std::string::npos);
    EXPECT_EQ(CompanyEuroData().euroRate, 340.75);
}

}  // namespace
}  // namespace vc::appfiles
