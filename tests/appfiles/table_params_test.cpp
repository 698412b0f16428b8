/*
 * Checks the parameters that are derived from the company's tables: VAT rates, warehouses,
 * charges, kept definitions and optional memory blocks. The first tests feed the loaders from an
 * in-memory map through a walk function, and later ones run the whole load on a real tables file.
 * Results go to the shared Params() and App(), and the options come from the shared Shell(), so
 * state is reset before the tests that use the map.
 */
#include "appfiles/table_params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "appfiles/state.h"
#include "core/cp737.h"

namespace vc::appfiles {
namespace {

using Record = std::array<std::uint8_t, kTableRecordSize>;

Record Table(int number, std::string_view data) {
    Record r{};
    // A record is a four-digit key and 80 characters of data padded with blanks, so data column n
    // lies at byte 4 + n.
    std::memset(r.data() + 4, ' ', 80);
    char key[8];
    std::snprintf(key, sizeof key, "%04d", number);
    std::memcpy(r.data(), key, 4);
    std::memcpy(r.data() + 4, data.data(), std::min<std::size_t>(data.size(), 80));
    return r;
}

// VAT group definition: rate real at 12 (6 wide, 2 decimals), integer at 18 (3 wide).
Record VatDefinition() {
    Record d = Table(1, "");
    const std::uint8_t rate[4] = {1, 12, 6, 2}, value[4] = {0, 18, 3, 0};
    std::memcpy(&d[44], rate, 4);
    // Byte 56 is the fourth descriptor, 44 + 3 * 4; the two between stay blank.
    std::memcpy(&d[56], value, 4);
    return d;
}

struct FakeTables {
    std::map<int, Record> tables;
    void Add(const Record& r) { tables[TableNumberOf(r.data())] = r; }
    TableWalk Walk() {
        // The walk holds a pointer to this object, which must outlive it. Both bounds are
        // inclusive, and the map's order makes the visits ascend by table number whatever the
        // order of adding.
        return [this](int from, int to, const TableVisitor& visit) {
            for (auto it = tables.lower_bound(from); it != tables.end() && it->first <= to; ++it)
                visit(it->second.data());
        };
    }
};

class TableParamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Params and the options are global; without both resets, options set by one test would
        // reach the next.
        ResetAppFiles();
        shell::ResetShell();
    }
    FakeTables files;
};

TEST_F(TableParamsTest, VatRatesOfTheTablesFound) {
    files.Add(VatDefinition());
    files.Add(Table(101, "Normal      23.00  17"));
    files.Add(Table(102, "Reduced     13,00   3"));
    files.Add(Table(105, "Zero         0.00"));
    LoadTableCopies(files.Walk());
    LoadVatRates(files.Walk());
    const auto& p = Params();
    // The category is the table number less 100. A category without a table reads -1, which keeps
    // it apart from the real zero rate of table 105; category 0 reads 0 without a table. The rate
    // written 13,00 shows that a comma is accepted.
    const double expect[10] = {0, 23, 13, -1, -1, 0, -1, -1, -1, -1};
    for (int c = 0; c < 10; ++c) EXPECT_DOUBLE_EQ(p.vatRate[c], expect[c]) << c;
    EXPECT_EQ(p.vatTableValue[1], 17);
    EXPECT_EQ(p.vatTableValue[2], 3);
    EXPECT_EQ(p.vatTableValue[3], 0);
}

TEST_F(TableParamsTest, WarehousesInKeyOrderAndCharges) {
    // Added out of order on purpose, with 2400 just beyond the warehouses. 2305 becomes warehouse
    // 5, and the entry after the last one stays 0.
    for (int t : {2301, 2305, 2302, 4301, 4350, 2400}) files.Add(Table(t, "x"));
    LoadWarehouses(files.Walk());
    LoadCharges(files.Walk());
    EXPECT_EQ(Params().warehouseCount, 3);
    EXPECT_EQ(Params().warehouseList[0], 1);
    EXPECT_EQ(Params().warehouseList[1], 2);
    EXPECT_EQ(Params().warehouseList[2], 5);
    EXPECT_EQ(Params().warehouseList[3], 0);
    EXPECT_EQ(Params().chargeCount, 2);
}

TEST_F(TableParamsTest, CopiesOfDefinitionsFollowTheOptions) {
    for (int t : {1, 5, 6, 30, 33, 64, 85, 95}) files.Add(Table(t, "def"));
    LoadTableCopies(files.Walk());
    auto kept = [] {
        std::string s;
        for (const auto& [n, r] : Params().tableCopy) s += std::to_string(n) + " ";
        return s;
    };
    // With no options set, 1 and 30 are kept. Cash and serials then bring in 5, 64 and 85, while
    // 6, 33 and 95 still stay out.
    EXPECT_EQ(kept(), "1 30 ");
    shell::Shell().appOptions = opt::kCash | opt::kSerials;
    LoadTableCopies(files.Walk());
    EXPECT_EQ(kept(), "1 5 30 64 85 ");
    EXPECT_EQ(std::memcmp(Params().tableCopy[30].data(), files.tables[30].data(), kTableRecordSize), 0);
}

}  // namespace
}  // namespace vc::appfiles

#include "app_fixture.h"
#include "appfiles/company_setup.h"
#include "appfiles/creation_files.h"
#include "appfiles/params_load.h"
#include "records/file_create.h"
#include "records/records_state.h"
#include "records/uf_index.h"
#include "shell/company_data.h"

namespace vc::appfiles {
namespace {

class TablesFileTest : public test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        shell::CompanyRecord kvt000{}, kvt001{};
        FillDefaultSlots(kvt000, kvt001);
        // The parameter file has to exist before it is opened, and likewise the file set below
        // before the tables are.
        shell::WriteParameterFile(Path("@KVT000.PGF"), kvt000);
        shell::OpenCompanyParameters("KVT000");
        records::FileDefinition def;
        def.path = Path("@FFPIN");
        def.recordSize = 84;
        def.indexCount = 1;
        def.keyLength[0] = 4;
        def.keyKinds[0] = 1;
        std::int32_t n = 200;
        ASSERT_TRUE(records::CreateFileSet(def, n));
        ASSERT_TRUE(OpenCompanyTables(records::OpenMode::kExclusive));
    }
    void Add(const Record& r) {
        records::TablesFile& t = Files().tables;
        std::int32_t n = 0;
        records::UfAddKeyed(t.dataHandle, t.data, t.indexHandle, t.index, n, r.data(), r.size(), true, r.data());
        ASSERT_EQ(records::UfStatus(), 0);
    }
    void TearDown() override {
        records::TabClose(Files().tables);
        AppFixture::TearDown();
    }
};

TEST_F(TablesFileTest, ParametersFromTheCompanyTables) {
    Add(VatDefinition());
    // 4300 is the heading of its group and is not counted among the charges, which leaves 4301 and
    // 4399.
    for (const Record& r :
         {Table(105, "Zero         0.00"), Table(101, "Normal      23.00  17"), Table(102, "Reduced     13,00   3"),
          Table(2301, "A"), Table(2305, "B"), Table(2302, "C"), Table(43, ""), Table(4300, ""),
          Table(4301, std::string(43, ' ') + "     12"), Table(4399, "X")})
        Add(r);
    // With an empty script, a message waiting for a key would end the test.
    Keys("");
    LoadTableParameters();
    // The charge tables were brought to four decimals once, and marked.
    records::TableRecord charge{}, def43{};
    ASSERT_TRUE(records::TabLookup(Files().tables, charge, 4301));
    const std::string column(reinterpret_cast<const char*>(charge.data()) + 47, 7);
    // 12 with four decimals fills the seven columns: two digits, a separator and four zeros. The
    // separator at index 2 is skipped, so the check does not depend on which character it is.
    EXPECT_EQ(column.substr(0, 2) + column.substr(3), "120000") << column;
    ASSERT_TRUE(records::TabLookup(Files().tables, def43, 43));
    // Byte 59 is the decimals byte of the fourth descriptor, 56 + 3. The file and the copy in
    // memory must both have the new value.
    EXPECT_EQ(def43[59], 4);
    EXPECT_EQ(Params().tableCopy.at(43)[59], 4);
    const double expect[10] = {0, 23, 13, -1, -1, 0, -1, -1, -1, -1};
    for (int c = 0; c < 10; ++c) EXPECT_DOUBLE_EQ(Params().vatRate[c], expect[c]) << c;
    EXPECT_EQ(Params().warehouseCount, 3);
    EXPECT_EQ(Params().warehouseList[0], 1);
    EXPECT_EQ(Params().warehouseList[1], 2);
    EXPECT_EQ(Params().warehouseList[2], 5);
    EXPECT_EQ(Params().chargeCount, 2);
    EXPECT_EQ(Params().tableCopy.count(1), 1u);
}

TEST_F(TablesFileTest, RecyclingFormulasAreChecked) {
    Record def30 = Table(30, "");
    const std::uint8_t text[4] = {3, 10, 30, 0};
    // Byte 52 is the third descriptor: a text of 30 at column 10, where the formulas below are
    // placed.
    std::memcpy(&def30[52], text, 4);
    Add(def30);
    Add(Table(3001, std::string(10, ' ') + std::string(30, ' ')));
    Add(Table(3002, std::string(10, ' ') + "2*(3+"));
    // One Enter answers one message, so the blank formula of 3001 must pass silently and only the
    // unfinished one of 3002 is reported.
    Keys("{Dump}{Enter}");
    LoadTableParameters();
    const std::string d = Dumps();
    EXPECT_NE(d.find("2*(3+"), std::string::npos);
    EXPECT_NE(d.find(test::Utf8("(Πίνακας 30)"_cp)), std::string::npos);
}

}  // namespace
}  // namespace vc::appfiles

namespace vc::appfiles {
namespace {

TEST_F(TableParamsTest, OptionalBlocksFollowTheOptions) {
    SetUpFileVariables();
    EXPECT_NE(App().itemKeyBuilder, nullptr);
    ASSERT_TRUE(ReserveOptionalBlocks());
    EXPECT_EQ(App().optional.controlBlocks, 19);
    EXPECT_EQ(App().optional.tableHolder.size(), 9u);
    EXPECT_NE(App().optional.roundingRecord, nullptr);
    EXPECT_EQ(App().optional.memoBlock, nullptr);
    SetUpFileVariables();
    shell::Shell().appOptions = opt::kCash | opt::kLots | opt::kSerials;
    ASSERT_TRUE(ReserveOptionalBlocks());
    // The second reservation counts afresh from 19; adding to the first would give 49.
    EXPECT_EQ(App().optional.controlBlocks, 19 + 1 + 5 + 5);
    for (int t : {64, 5, 85, 88, 30, 68}) EXPECT_EQ(App().optional.tableHolder.count(t), 1u) << t;
    EXPECT_NE(App().optional.memoBlock, nullptr);
}

}  // namespace
}  // namespace vc::appfiles
