// vatconv-admin end to end: an installation from nothing, items in and out,
// bad input, several imports at once, a held item file, the checker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "admin_support.h"
#include "dialogs/form_source.h"
#include "platform/files.h"

namespace vc::admin::test {
namespace {

namespace fs = std::filesystem;

// An empty part is found in every text, at position 0, so a table row whose expected text is ""
// passes whatever that stream holds.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Follows one installation from init through company, import and export to the checker. Each step
// works on what the one before it left in Dir(), so the early exit codes are asserted and a failed
// step ends the test there.
TEST_F(AdminTest, FromAnEmptyDirectoryGreekItemsGoInAndComeBackTheSame) {
    const RunResult init = RunAdmin({"init", Dir(), "--key", "ΚΛΕΙΔΙ"});
    ASSERT_EQ(init.rc, 0) << init.err;
    EXPECT_FALSE(Has(init.out + init.err, "ΚΛΕΙΔΙ")) << "the key is never printed";
    for (const char* f : {"SYSTEM.UIO", "SYS/KVT.APL", "SYS/KVT.SYS", "FORMS/FLSTART.FRM", "FORMS/FL00.FRM",
                          "DATA/FFPIN.DAT", "DATA/FFPIN.IN1", "DATA/FNAMES.DAT", "DATA/FADDER.DAT"})
        EXPECT_TRUE(fs::exists(Dir() + "/" + f)) << f;
    // The sizes are taken before the company is made, so they are those of files that init alone
    // has written.
    EXPECT_EQ(fs::file_size(Dir() + "/SYSTEM.UIO"), 1024u);
    EXPECT_EQ(fs::file_size(Dir() + "/DATA/FNAMES.DAT"), 5376u);
    EXPECT_EQ(fs::file_size(Dir() + "/DATA/FADDER.DAT"), 43680u);

    const RunResult company = RunAdmin({"company", Dir(), "1", "--name", "Δοκιμή Α.Ε.", "--capacity", "500"});
    ASSERT_EQ(company.rc, 0) << company.err;
    for (const char* f : {"KVT000.PGF", "KVT001.PGF", "CMPEXTRA.DAT", "FFPIN.DAT", "FFEID1.DAT", "FFEID1.IN1",
                          "FFEID1.IN2", "FFMEM1.DAT", "FFCURR.DAT", "FFPEL1.DAT"})
        EXPECT_TRUE(fs::exists(Dir() + "/DATA/001/" + f)) << f;

    // The rows exercise the quoting rules: a comma inside quotes stays in the description, and a
    // doubled quote stands for one, so "Α""Β" is the code Α"Β. The lines end in CR LF, and the
    // second item leaves its last three columns empty.
    Write("items.csv",
          "code,description,category,vat,alt_code,wholesale,retail\r\n"
          "ΚΑΦ-001,\"Καφές ελλην., 100γρ\",1,2,5201234,1.20,1.80\r\n"
          "\"Α\"\"Β\",\"Τυρί \"\"φέτα\"\"\",99,3,,,\r\n"
          "ΩΨ-9,Ζάχαρη άσπρη ψιλή,12,1,,0,2.5\r\n");
    const RunResult import = RunAdmin({"import-items", Dir(), "1", File("items.csv")});
    ASSERT_EQ(import.rc, 0) << import.err;

    const auto rows = Export();
    // The header and three items make four rows. This has to stop the test on failure, because the
    // rows are indexed right after it.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"record", "warehouse", "code", "description", "category", "vat",
                                                 "alt_code", "wholesale", "retail"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "00", "ΚΑΦ-001", "Καφές ελλην., 100γρ", "1", "2", "5201234",
                                                 "1.20", "1.80"}));
    // An empty alternative code comes back empty, but empty prices come back as 0.00. In the next
    // row 0 and 2.5 likewise come back with two decimals, as 0.00 and 2.50.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "00", "Α\"Β", "Τυρί \"φέτα\"", "99", "3", "", "0.00", "0.00"}));
    EXPECT_EQ(rows[3],
              (std::vector<std::string>{"3", "00", "ΩΨ-9", "Ζάχαρη άσπρη ψιλή", "12", "1", "", "0.00", "2.50"}));

    const RunResult check = RunAdmin({"check", Dir()});
    EXPECT_EQ(check.rc, 0) << check.err;
}

// Checks a whole file of mistakes in one run, then a second file whose rows are right in
// themselves but repeat a stored code. Both imports must leave the export as it was.
TEST_F(AdminTest, EveryBadRowIsListedWithItsLineAndNothingIsWritten) {
    MakeCompany();
    // Puts OLD1 into the item file first, so that the later files can collide with a code that is
    // already stored.
    Write("good.csv", "code,description,category,vat\nOLD1,Παλιό,1,1\n");
    ASSERT_EQ(RunAdmin({"import-items", Dir(), "1", File("good.csv")}).rc, 0);
    struct Bad {
        // row is the CSV line and says a piece of the message expected for it; an empty says marks
        // a row that must not be reported.
        std::string row, says;
    };
    const std::vector<Bad> bad = {
        {"A1,Λείπει,1", "3 στήλες αντί για 4"},
        {"A2,Μηδέν,0,1", "κατηγορία"},
        {"A3,Εκατό,100,1", "κατηγορία"},
        {"A4,ΦΠΑ,1,10", "κατηγορία ΦΠΑ"},
        {"ABCDEFGHIJKLM,Μακρύς,1,1", "κωδικός: έως 12"},
        {"A6,Ευρώ €,1,1", "737"},
        {"OK1,Καλό,1,1", ""},
        {"OK1,Ξανά,2,2", "υπάρχει ήδη στη γραμμή 8"},
        {"OLD1,Υπάρχει,1,1", "υπάρχει ήδη"},
    };
    std::string csv = "code,description,category,vat\n";
    for (const Bad& b : bad) csv += b.row + "\n";
    Write("bad.csv", csv);
    const RunResult r = RunAdmin({"import-items", Dir(), "1", File("bad.csv")});
    EXPECT_EQ(r.rc, 1);
    // The file checks run before the item file is read: the row of a code
    // that the file holds is reported once the rows themselves are right.
    for (std::size_t i = 0; i + 1 < bad.size(); ++i) {
        const std::string line = "γραμμή " + std::to_string(i + 2);
        if (bad[i].says.empty())
            EXPECT_FALSE(Has(r.err, line + ":") || Has(r.err, line + ",")) << r.err;
        else
            EXPECT_TRUE(Has(r.err, line) && Has(r.err, bad[i].says)) << bad[i].row << "\n" << r.err;
    }
    EXPECT_TRUE(Has(r.err, "δεν γράφτηκε τίποτα")) << r.err;
    // Two rows are the header and OLD1, so the good row OK1 was held back together with the bad
    // ones.
    EXPECT_EQ(Export().size(), 2u);

    // NEW1 comes before the taken code, so the unchanged row count below also shows that a good
    // row ahead of the bad one is not kept.
    Write("old.csv", "code,description,category,vat\nNEW1,Νέο,1,1\nOLD1,Υπάρχει,1,1\n");
    const RunResult again = RunAdmin({"import-items", Dir(), "1", File("old.csv")});
    EXPECT_EQ(again.rc, 1);
    EXPECT_TRUE(Has(again.err, "γραμμή 3") && Has(again.err, "υπάρχει ήδη στο αρχείο ειδών")) << again.err;
    EXPECT_EQ(Export().size(), 2u);
    EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
}

// Into a company that holds few items the keys are loaded into both
// indexes; into one that holds many they are inserted. Either way the
// checker is clean. A code or alternative code the item file holds is
// found on the insertion's way: every such row is told, and nothing of the
// import stays (held alone: the item file as it was, byte for byte).
TEST_F(AdminTest, KeysLoadedOrInsertedAndCodesTheFileHoldsToldWithNothingLeft) {
    // The capacity leaves ample room for the 408 items imported below and the five rows of the
    // refused file, so a refusal there comes from the codes and not from lack of space.
    MakeCompany({"--capacity", "2000"});
    const std::string header = "code,description,category,vat,alt_code\n";
    // Makes count rows numbered from 0. With prefix F and alt set, the third is "F2,Είδος
    // 2,1,1,Φ2"; without alt the last column stays empty.
    const auto rows = [](const std::string& prefix, int count, bool alt) {
        std::string csv;
        for (int i = 0; i < count; ++i)
            csv += prefix + std::to_string(i) + ",Είδος " + std::to_string(i) + ",1,1," +
                   (alt ? "Φ" + std::to_string(i) : std::string()) + "\n";
        return csv;
    };
    const std::string data = Dir() + "/DATA/001/FFEID1.DAT";
    // Reads the item file as raw bytes. The stream buffer iterators skip no white space, and the
    // empty braces stand for the end of the stream.
    const auto bytes = [&] {
        std::ifstream in(data, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The three imports build on one another, so their order counts: 5 items go into an empty
    // company, 400 more make 405, and 3 more make 408. The last number of each entry is this
    // running total, not the size of its own file.
    for (const auto& [name, csv, total] :
         {std::tuple{"few", rows("F", 5, true), 5}, std::tuple{"many", rows("M", 400, false), 405},
          std::tuple{"more", rows("N", 3, false), 408}}) {
        SCOPED_TRACE(name);
        Write(std::string(name) + ".csv", header + csv);
        const RunResult r = RunAdmin({"import-items", Dir(), "1", File(std::string(name) + ".csv")});
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(Export().size(), static_cast<std::size_t>(total) + 1);
        const RunResult check = RunAdmin({"check", Dir(), "1"});
        EXPECT_EQ(check.rc, 0) << check.err;
    }
    Write("taken.csv", header + "T1,Νέο,1,1,\nM7,Υπάρχει,1,1,\nT2,Νέο,1,1,\nT3,Νέο,1,1,Φ2\nT4,Νέο,1,1,\n");
    for (const Env& env : {Env{}, Env{"TASK=2"}}) {
        SCOPED_TRACE(env.empty() ? "held alone" : "shared");
        // Both snapshots are taken anew in each pass, so the shared run is compared with the state
        // just before it and not with the one before the first run.
        const std::string before = bytes();
        const auto exported = Export();
        const RunResult r = RunAdmin({"import-items", Dir(), "1", File("taken.csv")}, env);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(Has(r.err, "2 λανθασμένες γραμμές")) << r.err;
        EXPECT_TRUE(Has(r.err, "γραμμή 3: ο κωδικός \"M7\" υπάρχει ήδη στο αρχείο ειδών")) << r.err;
        EXPECT_TRUE(Has(r.err, "γραμμή 5: ο εναλλακτικός κωδικός \"Φ2\" υπάρχει ήδη στο αρχείο ειδών")) << r.err;
        // The byte comparison is made for the run without TASK. The shared run is held to the
        // looser rule below, that the export gives the same rows as before.
        if (env.empty()) {
            EXPECT_TRUE(bytes() == before) << "the item file is not as it was";
        }
        EXPECT_EQ(Export(), exported);
        const RunResult check = RunAdmin({"check", Dir(), "1"});
        EXPECT_EQ(check.rc, 0) << check.err;
        // A refused import must also leave no file with .IM in its path in the company's
        // directory, whichever way the item file was held.
        for (const auto& e : fs::directory_iterator(Dir() + "/DATA/001"))
            EXPECT_EQ(e.path().string().find(".IM"), std::string::npos) << e.path();
    }
}

// Four processes write to one item file under different TASK numbers. The capacity of 20000 is
// exactly 4 times 5000, so the imports fit only if no space is lost between them.
TEST_F(AdminTest, FourImportsAtOnceIntoOneCompanyLoseNothing) {
    MakeCompany({"--capacity", "20000"});
    constexpr int kPer = 5000;
    for (int t = 1; t <= 4; ++t) {
        std::string csv = "code,description,category,vat\n";
        for (int i = 0; i < kPer; ++i)
            csv += 'T' + std::to_string(t) + "-" + std::to_string(i) + ",Είδος σταθμού " + std::to_string(t) + "," +
                   std::to_string(i % 99 + 1) + "," + std::to_string(i % 9 + 1) + "\n";
        Write("t" + std::to_string(t) + ".csv", csv);
    }
    // All four are started before the first is waited for. Waiting inside the starting loop would
    // run them one after another and test nothing about sharing.
    std::vector<int> pids;
    for (int t = 1; t <= 4; ++t)
        pids.push_back(StartAdmin({"import-items", Dir(), "1", File("t" + std::to_string(t) + ".csv")},
                                  {"TASK=" + std::to_string(t)}, File("o" + std::to_string(t)),
                                  File("e" + std::to_string(t))));
    for (int t = 1; t <= 4; ++t) {
        // Stations count from 1 and pids from 0, hence t - 1. The output and error files carry the
        // station's number, so the processes do not write over each other's messages.
        const RunResult r = WaitAdmin(pids[static_cast<std::size_t>(t - 1)], File("o" + std::to_string(t)),
                                      File("e" + std::to_string(t)));
        EXPECT_EQ(r.rc, 0) << r.err;
    }
    const auto rows = Export();
    ASSERT_EQ(rows.size(), 4u * kPer + 1);
    // The row count alone could hide a lost item if another were stored twice. The set counts
    // distinct codes, and the prefixes T1- to T4- keep the codes of the four files apart.
    std::set<std::string> codes;
    for (std::size_t i = 1; i < rows.size(); ++i) codes.insert(rows[i][2]);
    EXPECT_EQ(codes.size(), 4u * kPer);
    const RunResult check = RunAdmin({"check", Dir(), "1"});
    EXPECT_EQ(check.rc, 0) << check.err;
}

// Each file has 600 codes of its own and then LAST. The clash comes at the end of the file, so the
// losing import has the most to undo.
TEST_F(AdminTest, TwoImportsAtOnceWithACodeInCommonAreEachWholeOrNothing) {
    MakeCompany({"--capacity", "5000"});
    constexpr int kPer = 600;
    // The second file's last code is the first file's last code: whichever
    // import comes second to it fails and takes back what it wrote.
    for (const char* t : {"A", "B"}) {
        std::string csv = "code,description,category,vat\n";
        for (int i = 0; i < kPer; ++i) csv += std::string(t) + std::to_string(i) + ",Είδος,1,1\n";
        csv += "LAST,Κοινό,1,1\n";
        Write(std::string(t) + ".csv", csv);
    }
    const int a = StartAdmin({"import-items", Dir(), "1", File("A.csv")}, {"TASK=1"}, File("oa"), File("ea"));
    const int b = StartAdmin({"import-items", Dir(), "1", File("B.csv")}, {"TASK=2"}, File("ob"), File("eb"));
    const RunResult ra = WaitAdmin(a, File("oa"), File("ea")), rb = WaitAdmin(b, File("ob"), File("eb"));
    // Each comparison counts as 0 or 1, so a sum of 1 means that exactly one import succeeded,
    // without saying which.
    EXPECT_EQ((ra.rc == 0) + (rb.rc == 0), 1) << ra.err << rb.err;
    // Counts items by the first letter of the code: A and B tell the two files apart and L is the
    // shared LAST. Indexing a letter that was not seen gives 0, as the checks below rely on.
    std::map<char, int> perFile;
    const auto rows = Export();
    for (std::size_t i = 1; i < rows.size(); ++i) perFile[rows[i][2][0]]++;
    EXPECT_EQ(perFile['L'], 1);
    // Together with the next check this means 600 items from one file and none from the other. The
    // sum alone would also accept a mixture such as 400 and 200.
    EXPECT_EQ(perFile['A'] + perFile['B'], kPer);
    EXPECT_TRUE(perFile['A'] == 0 || perFile['B'] == 0);
    const RunResult check = RunAdmin({"check", Dir(), "1"});
    EXPECT_EQ(check.rc, 0) << check.err;
}

// With two warehouses an item takes three records, the main one numbered 00 and then 01 and 02, so
// the two items export as six rows and a header.
TEST_F(AdminTest, WarehousesGetOneRecordEachBesideTheMainRecord) {
    MakeCompany({"--warehouses", "2", "--capacity", "10", "--vat", "4=24", "--category", "7=Ποτά"});
    Write("w.csv", "code,description,category,vat\nΚ1,Κρασί,7,4\nΚ2,Νερό,7,2\n");
    ASSERT_EQ(RunAdmin({"import-items", Dir(), "1", File("w.csv")}).rc, 0);
    const auto rows = Export();
    ASSERT_EQ(rows.size(), 7u);
    // Joins code and warehouse into one word, such as Κ1/01, so that a single comparison checks
    // both the grouping by item and the order of the warehouses.
    std::vector<std::string> seen;
    for (std::size_t i = 1; i < rows.size(); ++i) seen.push_back(rows[i][2] + "/" + rows[i][1]);
    EXPECT_EQ(seen, (std::vector<std::string>{"Κ1/00", "Κ1/01", "Κ1/02", "Κ2/00", "Κ2/01", "Κ2/02"}));
    EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
    // 10 items of 3 records: 28 more items do not fit.
    std::string csv = "code,description,category,vat\n";
    // Nine new codes on top of the two items held would make 11, one more than the capacity of 10
    // given to the company. The file is refused as a whole and the export keeps its seven rows.
    for (int i = 0; i < 9; ++i) csv += 'X' + std::to_string(i) + ",Χ,1,1\n";
    Write("full.csv", csv);
    const RunResult full = RunAdmin({"import-items", Dir(), "1", File("full.csv")});
    EXPECT_EQ(full.rc, 1);
    EXPECT_TRUE(Has(full.err, "δεν χωρούν")) << full.err;
    EXPECT_EQ(Export().size(), 7u);
}

// The test itself holds the item file open with exclusive sharing while the import runs, once with
// a TASK number and once without. Both must report the file as unavailable.
TEST_F(AdminTest, AnItemFileHeldExclusivelyMakesTheImportFail) {
    MakeCompany();
    platform::FileHandle h = 0;
    ASSERT_EQ(platform::OsOpen(h, Dir() + "/DATA/001/FFEID1.DAT",
                               platform::kShareExclusive | platform::kAccessReadWrite, false),
              0);
    Write("one.csv", "code,description,category,vat\nA,Α,1,1\n");
    for (const Env& env : {Env{"TASK=3"}, Env{}}) {
        const RunResult r = RunAdmin({"import-items", Dir(), "1", File("one.csv")}, env);
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(Has(r.err, "δεν είναι διαθέσιμο")) << r.err;
    }
    // The handle is given up before the export, which needs the item file. The one row left is the
    // header, as neither import stored its item.
    platform::OsClose(h);
    EXPECT_EQ(Export().size(), 1u);
}

TEST_F(AdminTest, CheckFindsKeysThatDoNotMatchTheirRecords) {
    // file, at and bytes describe an overwrite in place. index is the index file the checker must
    // name, missing the key that the changed record now calls for, and stray the old key that no
    // record matches any more.
    struct Case {
        std::string file;  // under the installation
        std::streamoff at;
        std::string bytes, index, missing, stray;
    };
    // The code of item record 2, the number of the first table of the
    // company and of the master, changed behind the indexes' back.
    const std::vector<Case> cases = {
        {"DATA/001/FFEID1.DAT", 2 * 2240 + 2, "Z9", "FFEID1.IN1", "λείπει το κλειδί \"0100Z9",
         "περιττό κλειδί \"0100A2"},
        {"DATA/001/FFPIN.DAT", 84, "0002", "FFPIN.IN1", "λείπει το κλειδί \"0002\" της εγγραφής 1",
         "περιττό κλειδί \"0001\""},
        {"DATA/FFPIN.DAT", 84, "0003", "FFPIN.IN1", "λείπει το κλειδί \"0003\" της εγγραφής 1",
         "περιττό κλειδί \"0001\""},
    };
    for (const Case& c : cases) {
        // The calls stay paired: gtest's own SetUp is matched by the first TearDown here, and the
        // last SetUp by the TearDown that gtest runs after the test.
        TearDown();  // a fresh installation for each case
        SetUp();
        MakeCompany();
        Write("two.csv", "code,description,category,vat\nA1,Πρώτο,1,1\nA2,Δεύτερο,1,1\n");
        ASSERT_EQ(RunAdmin({"import-items", Dir(), "1", File("two.csv")}).rc, 0);
        // The checker has to be clean before the damage, or the faults found afterwards could not
        // be put down to the overwrite.
        ASSERT_EQ(RunAdmin({"check", Dir()}).rc, 0);
        {
            // Opening for both reading and writing keeps the existing contents, where output alone
            // would empty the file. The inner block closes the stream, so the bytes are in the
            // file before the checker reads it.
            std::fstream f(Dir() + "/" + c.file, std::ios::in | std::ios::out | std::ios::binary);
            // For the item file the position is 2 * 2240 + 2 = 4482, two bytes into record 2.
            // Writing Z9 there turns the code A2 into Z9 while both indexes keep their old keys.
            f.seekp(c.at);
            f.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
        const RunResult r = RunAdmin({"check", Dir()});
        EXPECT_EQ(r.rc, 1) << c.file;
        EXPECT_TRUE(Has(r.err, c.index) && Has(r.err, c.missing) && Has(r.err, c.stray)) << c.file << "\n" << r.err;
    }
}

// Makes one installation with the key as an argument and one with the key piped in, and expects
// the same SYS/KVT.SYS from both.
TEST_F(AdminTest, KeyFromStandardInputStaysOutOfTheCommandLine) {
    ASSERT_EQ(RunAdmin({"init", File("a"), "--key", "ΚΛΕΙΔΙ"}).rc, 0);
    const std::string admin = VATCONV_ADMIN_BIN;
    // The doubled backslashes leave \r\n for the shell's printf, which turns them into CR LF. That
    // line end must not count as part of the key, or the two files would differ.
    const std::string piped = "printf 'ΚΛΕΙΔΙ\\r\\n' | " + admin + " init " + File("b") + " --key - >/dev/null 2>&1";
    ASSERT_EQ(std::system(piped.c_str()), 0);
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(File("a") + "/SYS/KVT.SYS"), bytes(File("b") + "/SYS/KVT.SYS"));
    // With /dev/null as input no key arrives at all, and the command has to fail instead of
    // setting an empty one.
    const std::string empty = admin + " operator " + File("b") + " 1 --key - </dev/null >/dev/null 2>&1";
    EXPECT_NE(std::system(empty.c_str()), 0);
}

// Runs commands that must each be refused with exit code 1 and a message naming the mistake, then
// the help of each command, and last a TASK number that is out of range.
TEST_F(AdminTest, CommandLineMistakesGiveAMessageAndExitCode1) {
    MakeCompany();
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Dir() already holds an installation, while Dir() + "2" does not. The second path is used
    // where the complaint has to be about the key, so that it is not answered with "already
    // exists".
    const std::vector<Case> cases = {
        {{"frobnicate"}, "άγνωστη εντολή"},
        {{"init", Dir() + "2"}, "--key"},
        {{"init", Dir(), "--key", "ABC"}, "υπάρχει ήδη εγκατάσταση"},
        {{"init", Dir() + "2", "--key", "TOOLONGKEY"}, "έως 7"},
        {{"company", Dir(), "1"}, "υπάρχει ήδη"},
        {{"company", Dir(), "0"}, "αριθμός εταιρίας"},
        {{"company", Dir(), "2", "--vat", "10=5"}, "--vat"},
        {{"company", Dir(), "2", "--bogus", "1"}, "άγνωστη επιλογή"},
        {{"export-items", Dir(), "5"}, "δεν υπάρχει"},
        {{"export-items", scratch_ + "/nowhere", "1"}, "δεν υπάρχει"},
        {{"operator", Dir(), "8", "--key", "X"}, "χειριστή"},
        // What is wrong, in the words of what was given.
        {{"import-items", Dir(), "1", scratch_}, "είναι κατάλογος, όχι αρχείο CSV"},
        {{"import-items", Dir(), "1", scratch_ + "/none.csv"},
         "δεν ανοίγει το αρχείο " + scratch_ + "/none.csv: δεν υπάρχει"},
        {{"init", Dir() + "/SYSTEM.UIO", "--key", "ABC"}, "SYSTEM.UIO: δεν είναι κατάλογος"},
        {{"company", Dir(), "2", "--capacity", "2000000"},
         "δεν χωρούν σε ένα αρχείο ειδών· το πολύ 958694 είδη με 1 αποθήκη"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunAdmin(c.args);
        EXPECT_EQ(r.rc, 1) << c.args[0];
        EXPECT_TRUE(Has(r.err, c.says)) << c.args[0] << ": " << r.err;
    }
    // Help must work without the arguments a command otherwise needs: init alone with --help exits
    // with 0, and its usage goes to standard output.
    for (const char* cmd :
         {"init", "operator", "company", "import-items", "export-items", "check", "demo", "forms-dump"}) {
        const RunResult r = RunAdmin({cmd, "--help"});
        EXPECT_EQ(r.rc, 0) << cmd;
        EXPECT_TRUE(Has(r.out, std::string("vatconv-admin ") + cmd)) << r.out;
    }
    // Company 2 was refused above for its VAT option, an unknown option and its capacity, so this
    // covers all three.
    EXPECT_FALSE(fs::exists(Dir() + "/DATA/002")) << "a refused company leaves nothing";
    const RunResult task = RunAdmin({"check", Dir()}, {"TASK=100"});
    EXPECT_EQ(task.rc, 1);
    EXPECT_TRUE(Has(task.err, "TASK")) << task.err;
}

// Help and the words of the command line in the locale's language: Greek
// for a Greek locale, English for any other.
TEST_F(AdminTest, HelpAndCommandLineErrorsInTheLocalesLanguage) {
    // An entry fills in out or err, whichever stream it is about, and leaves the other empty,
    // which matches anything. The /nowhere entries need no installation, so these cases run before
    // the company is made.
    struct Case {
        const char* locale;
        std::vector<std::string> args;
        int rc;
        const char* out;  // in standard output
        const char* err;  // in standard error
    } cases[] = {
        {"LANG=el_GR.UTF-8", {"--help"}, 0, "χρήση: vatconv-admin ΕΝΤΟΛΗ", ""},
        {"LANG=en_US.UTF-8", {"--help"}, 0, "usage: vatconv-admin COMMAND", ""},
        {"LANG=fr_FR.UTF-8", {"--help"}, 0, "checks every file and index", ""},
        {"LC_ALL=C", {"demo", "--help"}, 0, "usage: vatconv-admin demo DIR", ""},
        {"LC_MESSAGES=el_GR.UTF-8", {"demo", "--help"}, 0, "χρήση: vatconv-admin demo DIR", ""},
        // "χρήση: " and "άγνωστη επιλογή" in the locale's own encoding, ISO-8859-7.
        {"LC_ALL=el_GR.ISO-8859-7", {"--help"}, 0, "\xF7\xF1\xDE\xF3\xE7: vatconv-admin", ""},
        {"LC_ALL=el_GR.ISO-8859-7",
         {"company", "/nowhere", "1", "--bogus", "1"},
         1,
         "",
         "\xDC\xE3\xED\xF9\xF3\xF4\xE7 \xE5\xF0\xE9\xEB\xEF\xE3\xDE --bogus"},
        {"LANG=C.UTF-8", {"frobnicate"}, 1, "", "unknown command \"frobnicate\""},
        {"LANG=el_GR.UTF-8", {"frobnicate"}, 1, "", "άγνωστη εντολή \"frobnicate\""},
        {"LANG=C.UTF-8", {"company", "/nowhere", "1", "--bogus", "1"}, 1, "", "unknown option --bogus"},
        {"LANG=C.UTF-8", {"company", "/nowhere", "x"}, 1, "", "company number: a whole number from 1 to 999"},
        {"LANG=C.UTF-8", {"init", "/nowhere"}, 1, "", "init needs a key: --key -"},
        {"LANG=el_GR.UTF-8", {"init", "/nowhere"}, 1, "", "το init θέλει κλειδί: --key -"},
        // Beyond the command line too: a command's results and refusals.
        {"LC_ALL=C", {"check", "/nowhere"}, 1, "", "the directory /nowhere does not exist"},
        {"LANG=C.UTF-8", {"export-items", "/nowhere", "1"}, 1, "", "the directory /nowhere does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.args[0]);
        const RunResult r = RunAdmin(c.args, {c.locale});
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_TRUE(Has(r.out, c.out)) << r.out;
        EXPECT_TRUE(Has(r.err, c.err)) << r.err;
    }
    const RunResult task = RunAdmin({"check", Dir()}, {"TASK=100", "LANG=C"});
    EXPECT_TRUE(Has(task.err, "TASK names a workstation")) << task.err;

    // A command's own words follow the locale too, the checker's included.
    MakeCompany();
    const RunResult clean = RunAdmin({"check", Dir()}, {"LANG=C.UTF-8"});
    EXPECT_EQ(clean.rc, 0) << clean.err;
    EXPECT_TRUE(Has(clean.out, "files: no faults")) << clean.out;
    Write("bad.csv", "code,description,category,vat\nA1,One,1,10\n");
    const RunResult bad = RunAdmin({"import-items", Dir(), "1", File("bad.csv")}, {"LANG=C.UTF-8"});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_TRUE(Has(bad.err, "1 bad line, nothing was written") &&
                Has(bad.err, "line 2, column 4: VAT category: a whole number"))
        << bad.err;
    // Sets the item file to three records of 2240 bytes, the 6720 bytes that both messages must
    // quote. The damage stays in place, so the same fault is reported once in each language.
    fs::resize_file(Dir() + "/DATA/001/FFEID1.DAT", 2240 * 3);
    for (const auto& [locale, says] : std::vector<std::pair<std::string, std::string>>{
             {"LANG=C.UTF-8", "FFEID1.DAT: is 6720 bytes, expected"},
             {"LANG=el_GR.UTF-8", "FFEID1.DAT: έχει 6720 bytes, αναμένονται"}}) {
        const RunResult damaged = RunAdmin({"check", Dir(), "1"}, {locale});
        EXPECT_EQ(damaged.rc, 1);
        EXPECT_TRUE(Has(damaged.err, says)) << damaged.err;
    }
}

TEST_F(AdminTest, DemoMakesACompanyWithSampleItemsAndPrintsTheKey) {
    const RunResult r = RunAdmin({"demo", Dir()});
    ASSERT_EQ(r.rc, 0) << r.err;
    const auto at = r.out.find("Κλειδί χειριστή 0: ");
    // Has to end the test if the label is missing, since the position is used in the arithmetic on
    // the next line.
    ASSERT_NE(at, std::string::npos) << r.out;
    // find and size both count bytes, so the Greek label is skipped correctly although its letters
    // take more than one byte each. The six bytes after it are the key.
    const std::string key = r.out.substr(at + std::string("Κλειδί χειριστή 0: ").size(), 6);
    const auto rows = Export();
    // The header and 2000 sample items.
    EXPECT_EQ(rows.size(), 2001u);
    std::set<std::string> categories, vats;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Column 4 is the category and column 5 the VAT category. The sets drop repeats, so their
        // sizes count the different values in use.
        categories.insert(rows[i][4]);
        vats.insert(rows[i][5]);
    }
    EXPECT_EQ(categories.size(), 10u);
    EXPECT_EQ(vats, (std::set<std::string>{"1", "2", "3"}));
    EXPECT_EQ(RunAdmin({"check", Dir()}).rc, 0);
    // The key printed is the key of operator 0: setting it again works.
    EXPECT_EQ(RunAdmin({"operator", Dir(), "0", "--key", key, "--name", "Γιώργος"}).rc, 0);
    // It is kept in a file only the owner can read, and differs from one
    // installation to the next.
    struct stat st {};
    ASSERT_EQ(::stat((Dir() + "/DEMO-KEY.TXT").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
    // the owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream keyFile(Dir() + "/DEMO-KEY.TXT");
    std::string kept;
    std::getline(keyFile, kept);
    EXPECT_EQ(kept, key);
    // The second demo goes into a directory of its own, beside the first installation, and its
    // output must not show the first key.
    const RunResult other = RunAdmin({"demo", scratch_ + "/other"});
    ASSERT_EQ(other.rc, 0) << other.err;
    EXPECT_FALSE(Has(other.out, "Κλειδί χειριστή 0: " + key));
}

// Dumps each forms file to sources, compiles them again and compares the bytes, so anything the
// dump left out or changed that matters to the compiled file shows up as a difference.
TEST_F(AdminTest, FormsDumpGivesSourcesThatCompileToTheSameFile) {
    MakeCompany();
    for (const char* frm : {"FLSTART.FRM", "FL00.FRM"}) {
        const std::string path = Dir() + "/FORMS/" + frm, out = File(std::string(frm) + ".src");
        const RunResult r = RunAdmin({"forms-dump", path, out});
        ASSERT_EQ(r.rc, 0) << r.err;
        std::ifstream in(path, std::ios::binary);
        // The parentheses around the first argument keep this from being read as the declaration
        // of a function.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const dialogs::CompiledForms again = dialogs::CompileFormsDirectory(out);
        EXPECT_TRUE(again.errors.empty()) << frm;
        EXPECT_EQ(again.bytes, bytes) << frm;
        // Without a second argument the dump goes to standard output instead of a directory.
        const RunResult text = RunAdmin({"forms-dump", path});
        EXPECT_EQ(text.rc, 0);
        EXPECT_TRUE(Has(text.out, "=== ")) << text.out;
    }
    // SYSTEM.UIO exists but is not a forms file, so the refusal here is about its contents and not
    // a missing path.
    const RunResult bad = RunAdmin({"forms-dump", Dir() + "/SYSTEM.UIO"});
    EXPECT_EQ(bad.rc, 1);
}

}  // namespace
}  // namespace vc::admin::test
