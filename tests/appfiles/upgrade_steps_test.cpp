// Each version step on a company built at the layout of the version before
// it, run by the opening, with the bytes it names checked on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "appfiles/currency.h"
#include "appfiles/memory.h"
#include "appfiles/state.h"
#include "appfiles/upgrade_chain.h"
#include "appfiles/upgrade_frame.h"
#include "appfiles/upgrade_steps.h"
#include "console/state.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"
#include "upgrade_fixture.h"

namespace vc::appfiles {
namespace {

using namespace test;
using Snap = std::map<std::string, std::string>;

// One version step: the layout the company is made in, the keys for the step's own question and
// dialogs, an optional change to the files as made, and the check against the snapshot taken after
// that change. prepare may be null; check is called without a test and must be set.
struct StepCase {
    const char* name;
    std::string_view version, from, keys;
    std::function<void(UpgradeFixture&)> prepare;
    std::function<void(UpgradeFixture&, const Snap& before)> check;
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the raw bytes
// of the struct.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

std::string Bytes(std::size_t n, char c) { return std::string(n, c); }

// Overwrites bytes inside one record on disk. They must end within the record: a longer string
// would also shift the position WriteRecord works out from its length.
void Set(UpgradeFixture& f, std::string_view spec, int n, std::size_t at, const std::string& bytes) {
    std::string r = f.Record(spec, n);
    r.replace(at, bytes.size(), bytes);
    f.WriteRecord(spec, n, r);
}

std::string F64(double v) {
    std::string s(8, '\0');
    PutF64(s.data(), 0, v);
    return s;
}
std::string I16(std::int16_t v) {
    std::string s(2, '\0');
    PutI16(s.data(), 0, v);
    return s;
}

// Record n as it was, with the changes the step makes.
void ExpectRecord(UpgradeFixture& f, const Snap& before, std::string_view spec, int n,
                  const std::function<void(std::string&)>& change) {
    // The expected record starts from the old bytes, so the comparison also proves that the step
    // left everything else in the record alone.
    std::string want = f.RecordIn(before, spec, n);
    change(want);
    EXPECT_EQ(f.Record(spec, n), want) << spec << " record " << n;
}

// A null want means that the table must be absent.
void ExpectTable(UpgradeFixture& f, int number, const records::TableRecord* want) {
    records::TableRecord got{};
    const bool found = f.GetTable(kTables, number, got);
    EXPECT_EQ(found, want != nullptr) << number;
    if (found && want) {
        EXPECT_EQ(got, *want) << number;
    }
}

// Group definition 63 with the fields of the currency tables.
records::TableRecord Definition63() {
    records::TableRecord d = UpgradeFixture::Table(63, "");
    // The second and third numbers are the offset and length of a field in the table's data, each
    // starting where the last one ends: 0 + 12 = 12, 12 + 8 = 20, up to 53 + 1 = 54. The texts of
    // tables 6301 and 6305 are laid out to match.
    const std::uint8_t fields[][4] = {{3, 0, 12, 0},  {3, 12, 8, 0},  {0, 20, 3, 0}, {1, 23, 10, 4},
                                      {1, 33, 10, 4}, {1, 43, 10, 4}, {0, 53, 1, 0}};
    // Seven entries of 4 bytes fill record offsets 44 to 71.
    int at = 44;
    for (const auto& fd : fields) {
        std::memcpy(d.data() + at, fd, 4);
        at += 4;
    }
    // Step 9.00 is expected to turn this into 0x0101, so the high byte shows that the bits already
    // set are kept.
    PutU16(d.data(), 42, 0x0100);
    return d;
}

// One repeated letter shows where a table came from: M for the master file, other letters for the
// company's own.
records::TableRecord Group(int number, char fill) { return UpgradeFixture::Table(number, Bytes(80, fill)); }

// The cases are independent, because each test builds its company anew. The offsets in the checks
// are those of the record after the step, except where a text is cut from the old record.
std::vector<StepCase> Cases() {
    return {
        {"V900", "(V.9.00)", "(V.8.50)", "N{Enter}{Enter}N{Enter}",
         [](UpgradeFixture& f) {
             f.PutTable(kTables, Definition63());
             // Cut by definition 63 this gives the name, the date 01/02/03, units 0, the amounts
             // 1.5, 2 and 0.25, and a final 2.
             f.PutTable(kTables, UpgradeFixture::Table(6301, "DOLLAR      01/02/03  0    1,5000    2,0000    0,25002"));
             // The xx stands in the date field to show what becomes of a text that is no date. The
             // fields after the first amount are left blank.
             f.PutTable(kTables, UpgradeFixture::Table(6305, "POUND       xx        3    1,0000"));
             // Document 1 has a = 10, b = 4 and u = 2, so its rate is 2 * 10 / 4 = 5.
             Set(f, kSalesDocs, 1, 1052, F64(10));
             Set(f, kSalesDocs, 1, 1072, F64(4));
             Set(f, kSalesDocs, 1, 1202, I16(2));
             // A zero divisor must give the rate 0 and not stop the step.
             Set(f, kSalesDocs, 2, 1072, F64(0));
             Set(f, kAccountMoves, 1, 224, F64(1));
             Set(f, kAccountMoves, 1, 232, F64(3));
             // Units of 0 count as 1, so the first account move gets 1 / 3 = 0.333333.
             Set(f, kAccountMoves, 1, 258, I16(0));
         },
         [](UpgradeFixture& f, const Snap& before) {
             const std::string cur = f.ReadHostFile("@FFCURR.DAT");
             ASSERT_EQ(cur.size(), kCurrencyFileSize);
             const char* c1 = cur.data();
             EXPECT_EQ(c1[0], 1);
             EXPECT_EQ(std::string(c1 + 1, 12), "DOLLAR      ");
             EXPECT_EQ(GetI16(c1, 25), 1);  // units 0 become 1
             EXPECT_EQ(GetF64(c1, 27), 1.5);
             EXPECT_EQ(GetF64(c1, 35), 2.0);
             EXPECT_EQ(GetF64(c1, 43), 0.25);
             EXPECT_EQ(GetI16(c1, 51), 2);
             EXPECT_EQ(GetU16(c1, 53), dialogs::PackDate(1, 2, 103));
             // Two-digit year 03 is read as 2003, which is 103 counted from 1900.
             const char* c5 = cur.data() + 4 * 64;
             // Table 63nn goes to slot nn - 1 of 64 bytes, so 6305 begins at byte 256.
             EXPECT_EQ(c5[0], 5);
             EXPECT_EQ(GetI16(c5, 25), 3);
             EXPECT_EQ(GetU16(c5, 53), 0);                    // not a date
             EXPECT_EQ(cur.substr(64, 64), Bytes(64, '\0'));  // no table 6302
             records::TableRecord d{};
             ASSERT_TRUE(f.GetTable(kTables, 63, d));
             EXPECT_EQ(GetU16(d.data(), 42), 0x0101);
             EXPECT_EQ(f.TablesTag(kTables), "(V.9.00)");
             for (int n = 1; n <= 3; ++n)
                 ExpectRecord(f, before, kPurchaseDocs, n, [](std::string& r) {
                     // Two separate amounts of 8 bytes are copied side by side to 1919 and 1927;
                     // their old places keep their values.
                     r.replace(1919, 8, r.substr(882, 8));
                     r.replace(1927, 8, r.substr(2170, 8));
                 });
             EXPECT_EQ(GetF64(f.Record(kSalesDocs, 1).data(), 1353), 5.0);
             EXPECT_EQ(GetF64(f.Record(kSalesDocs, 2).data(), 1353), 0.0);
             EXPECT_EQ(GetF64(f.Record(kAccountMoves, 1).data(), 278), 0.333333);
             // Document 3 still holds pattern bytes, so the expected rate is worked out from its
             // old fields with the step's own function.
             ExpectRecord(f, before, kSalesDocs, 3, [&](std::string& r) {
                 r.replace(1353, 8,
                           F64(UpgradeRate(GetI16(r.data(), 1202), GetF64(r.data(), 1052), GetF64(r.data(), 1072))));
             });
         }},
        {"V904", "(V.9.04)", "(V.9.00)", "N{Enter}{Enter}N{Enter}",
         [](UpgradeFixture& f) { f.WriteHostFile("KVT061.pgf", "print form"); },
         [](UpgradeFixture& f, const Snap& before) {
             // The form was put under the plain name; the step must leave a copy under the
             // company's name.
             EXPECT_EQ(f.ReadHostFile("@KVT061.pgf"), "print form");
             for (int n = 1; n <= 3; ++n) {
                 const std::string old = f.RecordIn(before, kBarcodes, n);
                 ASSERT_EQ(old.size(), 32u);
                 // The record grows from 32 to 48 bytes: 2 characters in front, the old 32, and 14
                 // zeros behind.
                 EXPECT_EQ(f.Record(kBarcodes, n), "00" + old + Bytes(14, '\0'));
                 const std::string alt = f.RecordIn(before, kAltPrices, n);
                 // Everything moves up by 2, and old byte 46 takes the place of old byte 13, which
                 // is dropped. That is 2 + 13 + 1 + 32 + 16 = 64 bytes.
                 EXPECT_EQ(f.Record(kAltPrices, n),
                           "00" + alt.substr(0, 13) + alt.substr(46, 1) + alt.substr(14, 32) + Bytes(16, '\0'));
             }
         }},
        {"V908", "(V.9.08)", "(V.9.04)", "N{Enter}{Enter}",
         [](UpgradeFixture& f) {
             // Accounts 1 and 2 get the same value, so only their keys can explain why one changes
             // and the other does not.
             Set(f, kAccounts, 1, 1279, "\x07");
             Set(f, kAccounts, 2, 1279, "\x07");
         },
         [](UpgradeFixture& f, const Snap& before) {
             // Only the accounts keyed 0103 to 0199 under the mask 01.
             ExpectRecord(f, before, kAccounts, 1, [](std::string& r) { r[1279] = 3; });
             // An empty change demands that the record is the same byte for byte.
             ExpectRecord(f, before, kAccounts, 2, [](std::string&) {});
             ExpectRecord(f, before, kAccounts, 3, [](std::string&) {});
         }},
        // The currency notice, the editor saved as it stands (euro and
        // drachma), and the indicative prices left.
        {"V920", "(V.9.20)", "(V.9.08)", "N{Enter}{Enter}N{Enter}{Enter}{F10}{Enter}{Dump}{Esc}",
         [](UpgradeFixture& f) { f.PutTable(kTables, UpgradeFixture::Table(63, "Currencies")); },
         [](UpgradeFixture& f, const Snap& before) {
             EXPECT_NE(f.Dumps().find(Utf8("Ενημέρωση Ενδεικτικών Τιμών"_cp)), std::string::npos);
             for (int n = 1; n <= 3; ++n) {
                 ExpectRecord(f, before, kItems, n, [](std::string& r) {
                     // The copy to 648 has to come first, because the clearing of 2208 to 2215
                     // also covers the two bytes at 2214.
                     r.replace(648, 2, r.substr(2214, 2));
                     r.replace(2214, 2, Bytes(2, '\0'));
                     r.replace(2188, 8, Bytes(8, '\0'));
                     r.replace(2208, 8, Bytes(8, '\0'));
                 });
                 ExpectRecord(f, before, kAltPrices, n, [](std::string& r) {
                     // Byte 48 is moved to 15 before the 16 bytes from 48 on are cleared.
                     r[15] = r[48];
                     r.replace(48, 16, Bytes(16, '\0'));
                 });
             }
         }},
        {"V930", "(V.9.30)", "(V.9.20)", "N{Enter}{Enter}N{Enter}", nullptr,
         [](UpgradeFixture& f, const Snap& before) {
             for (int n = 1; n <= 3; ++n)
                 ExpectRecord(f, before, kAccounts, n, [](std::string& r) { r[1338] = r[277]; });
             // Besides the records, the step sets a flag in the user area of the accounts header.
             EXPECT_EQ(f.Header(kAccounts)[yeardata::kDefined], 1);
         }},
        {"V945", "(V.9.45)", "(V.9.30)", "N{Enter}{Enter}",
         [](UpgradeFixture& f) {
             // The master file and the company overlap in 30 and 3001; 3000 and 3002 exist only in
             // the master, 3005 only in the company.
             for (int t : {30, 3000, 3001, 3002}) f.PutTable(kMasterTables, Group(t, 'M'));
             for (int t : {30, 3001, 3005}) f.PutTable(kTables, Group(t, 'c'));
             // Group 31 comes right after group 30 and shows that the replacement stops at the end
             // of its group.
             f.PutTable(kTables, Group(3101, 'k'));
         },
         [](UpgradeFixture& f, const Snap& before) {
             for (int t : {30, 3000, 3001, 3002}) {
                 const records::TableRecord m = Group(t, 'M');
                 ExpectTable(f, t, &m);
             }
             // The group is replaced as a whole and not merged, so a table the master lacks is
             // gone.
             ExpectTable(f, 3005, nullptr);
             const records::TableRecord keep = Group(3101, 'k');
             ExpectTable(f, 3101, &keep);
             // The copy in memory has to follow the file, or the running program would go on with
             // the old definition.
             EXPECT_EQ(Params().tableCopy[30], Group(30, 'M'));
             EXPECT_EQ(f.TablesTag(kTables), "(V.9.45)");
             for (int n = 1; n <= 3; ++n) {
                 ExpectRecord(f, before, kItems, n, [](std::string& r) { r[2015] = 0; });
                 ExpectRecord(f, before, kItemMoves, n, [](std::string& r) { r.replace(472, 8, Bytes(8, '\0')); });
             }
             // Record 0 is the header and its user area starts at 32, so offset 1290 of the area
             // is byte 1322.
             ExpectRecord(f, before, kItems, 0, [](std::string& r) { r.replace(32 + 1290, 12, Bytes(12, '\0')); });
         }},
        {"V959", "(V.9.59)", "(V.9.45)", "", nullptr,
         [](UpgradeFixture& f, const Snap& before) {
             // Only the 24 bytes at offset 593 of the user area are cleared; the accounts
             // themselves are not part of this check.
             ExpectRecord(f, before, kAccounts, 0, [](std::string& r) { r.replace(32 + 593, 24, Bytes(24, '\0')); });
         }},
        {"V960", "(V.9.60)", "(V.9.59)", "{Enter}", nullptr,
         [](UpgradeFixture& f, const Snap& before) {
             // Both new bytes take the value of byte 322, which is 80, 93 and 106 in the three
             // items.
             for (int n = 1; n <= 3; ++n)
                 ExpectRecord(f, before, kItems, n, [](std::string& r) { r[2013] = r[2014] = r[322]; });
         }},
        {"V965", "(V.9.65)", "(V.9.60)", "{Enter}", nullptr,
         [](UpgradeFixture& f, const Snap& before) {
             for (int n = 1; n <= 3; ++n) {
                 ExpectRecord(f, before, kAccounts, n, [n](std::string& r) {
                     r[1339] = 0;
                     // Account 1 begins with 01 and gets the number 1; the other two keep their
                     // pattern bytes at 1340 to 1343.
                     if (n == 1) PutI32(r.data(), 1340, 1);  // only the accounts starting with 01
                 });
                 ExpectRecord(f, before, kItems, n, [](std::string& r) {
                     // The old size is asserted first, so the case cannot pass on items that were
                     // already wide.
                     ASSERT_EQ(r.size(), 2224u);
                     r += Bytes(16, '\0');
                     // The number goes to bytes 2225 to 2228, inside the 16 added ones; byte 2224
                     // before it stays 0.
                     PutI32(r.data(), 2225, 1);
                 });
             }
             // The header must carry the new size, 2224 + 16 = 2240, since every record position
             // is worked out from it.
             EXPECT_EQ(f.Record(kItems, 0).substr(0, 24).substr(10, 2), I16(2240));
         }},
        {"V970", "(V.9.70)", "(V.9.65)", "N{Enter}{Enter}",
         [](UpgradeFixture& f) {
             for (int t : {40, 4000, 4001}) f.PutTable(kMasterTables, Group(t, 'M'));
             // The master has no 4002, so this table has to disappear with the old group 40.
             f.PutTable(kTables, Group(4002, 'c'));
         },
         [](UpgradeFixture& f, const Snap& before) {
             for (int t : {40, 4000, 4001}) {
                 const records::TableRecord m = Group(t, 'M');
                 ExpectTable(f, t, &m);
             }
             ExpectTable(f, 4002, nullptr);
             EXPECT_EQ(Params().tableCopy[40], Group(40, 'M'));
             EXPECT_EQ(f.TablesTag(kTables), "(V.9.70)");
             for (int n = 1; n <= 3; ++n)
                 ExpectRecord(f, before, kSalesDocs, n, [](std::string& r) {
                     // Sales documents grow from 1368 to 1384 bytes, with zeros in the added part.
                     ASSERT_EQ(r.size(), 1368u);
                     r += Bytes(16, '\0');
                 });
         }},
        {"V971", "(V.9.71)", "(V.9.70)", "N{Enter}{Enter}",
         [](UpgradeFixture& f) {
             for (int t : {13, 68}) f.PutTable(kMasterTables, Group(t, 'M'));
             // A table of group 13 in the master that must not be taken over, unlike definitions
             // 13 and 68.
             f.PutTable(kMasterTables, Group(1304, 'M'));
             // Tables 1101 and 1103 call for 1301 and 1303. 1204 belongs to group 12 and must not
             // lead to a 1304.
             for (int t : {1100, 1101, 1103, 1204}) f.PutTable(kTables, Group(t, 'v'));
             f.PutTable(kTables, Group(1301, 'x'));
             f.PutTable(kTables, Group(1305, 'y'));
             // Byte 275 decides byte 225 only for the first two accounts: 5 gives 2 and 0 gives 1,
             // while account 3 gets 0.
             Set(f, kAccounts, 1, 275, "\x05");
             Set(f, kAccounts, 2, 275, std::string(1, 0));
             Set(f, kAccounts, 3, 275, "\x02");
         },
         [](UpgradeFixture& f, const Snap& before) {
             for (int t : {13, 68}) {
                 const records::TableRecord m = Group(t, 'M');
                 ExpectTable(f, t, &m);
             }
             ExpectTable(f, 1304, nullptr);  // definitions only
             for (auto [t, c] : {std::pair{1301, 'x'}, std::pair{1305, 'y'}}) {
                 records::TableRecord r = Group(t, c);
                 // Tables of group 13 that were already there keep their text except for these two
                 // characters, data offsets 58 and 59.
                 r[62] = ' ';
                 r[63] = '0';
                 ExpectTable(f, t, &r);
             }
             // Group 11 holds 1101 and 1103: 1303 is added, 1301 was there.
             records::TableRecord added =
                 UpgradeFixture::Table(1303, "    0         0     0                                      0");
             ExpectTable(f, 1303, &added);
             // There is no 1102, so no 1302 may appear: the numbers follow the tables of group 11
             // and leave its gaps.
             ExpectTable(f, 1302, nullptr);
             EXPECT_EQ(f.TablesTag(kTables), "(V.9.71)");
             const std::uint8_t want[] = {2, 1, 0};  // 01 with 5, 02 with 0, 03 whatever it holds
             for (int n = 1; n <= 3; ++n)
                 ExpectRecord(f, before, kAccounts, n,
                              [&](std::string& r) { r[225] = static_cast<char>(want[n - 1]); });
         }},
        {"V974", "(V.9.74)", "(V.9.71)", "", nullptr,
         [](UpgradeFixture& f, const Snap& before) {
             // Offsets 1205 and 1206 of the user area are bytes 1237 and 1238 of the header
             // record.
             ExpectRecord(f, before, kAccounts, 0, [](std::string& r) { r[32 + 1205] = r[32 + 1206] = 3; });
         }},
        {"V975", "(V.9.75)", "(V.9.74)", "N{Enter}{Enter}N{Enter}", nullptr,
         [](UpgradeFixture& f, const Snap& before) {
             for (int n = 1; n <= 3; ++n) {
                 // The pattern holds no zeros in these places, so each check fails if the step
                 // skips a record or a file.
                 ExpectRecord(f, before, kAccounts, n, [](std::string& r) { r.replace(226, 4, Bytes(4, '\0')); });
                 ExpectRecord(f, before, kPurchaseDocs, n, [](std::string& r) { r[231] = 0; });
                 ExpectRecord(f, before, kSalesDocs, n, [](std::string& r) { r[1377] = 0; });
                 ExpectRecord(f, before, kAccountMoves, n, [](std::string& r) { r[286] = 0; });
             }
         }},
    };
}

class UpgradeStepTest : public UpgradeFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(UpgradeStepTest, BringsTheFilesFromTheLayoutBefore) {
    const StepCase& c = GetParam();
    MakeCompanyAt(c.from);
    if (c.prepare) c.prepare(*this);
    // Taken after prepare, so the bytes a case sets count as the old state and not as changes of
    // the step.
    const Snap before = Snapshot();
    OnlyStep(c.version);
    // The walk asks before the later steps too.
    std::string keys(c.keys);
    // The question comes from the walk and not from the step, so it is asked for replaced steps
    // too. A case for 9.60 gets three more answers, for 9.70, 9.71 and 9.75.
    for (const UpgradeChainEntry& e : UpgradeChain())
        if (e.asks && CompareVersionTags(c.version, e.version) < 0) keys += "N{Enter}";
    // A failed opening ends the test here, since the checks would compare files that were never
    // converted.
    ASSERT_TRUE(OpenCompany(keys));
    // The replaced steps succeed, so the stored version reaches the end of the chain whichever
    // step is tested.
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
    c.check(*this, before);
}

// GoogleTest accepts only letters, digits and underscores in these names, and no two may be equal,
// so the cases are named V900 and not by their tags.
INSTANTIATE_TEST_SUITE_P(Versions, UpgradeStepTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::appfiles
