#include "appfiles/opening.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app_fixture.h"
#include "appfiles/company_setup.h"
#include "appfiles/item_record.h"
#include "appfiles/memory.h"
#include "appfiles/state.h"
#include "appfiles/upgrade_chain.h"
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
        console::Sys().SetWorkDate(dialogs::PackDate(15, 3, 115));
        shell::CompanyRecord kvt000{}, kvt001{};
        FillDefaultSlots(kvt000, kvt001);
        shell::WriteParameterFile(Path("@KVT000.PGF"), kvt000);
        shell::WriteParameterFile(Path("@KVT001.PGF"), kvt001);
    }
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
        AppFile m;
        ASSERT_LT(OpenAppFile(m, 0, Path("@FFMEM1"), 0), 0);
        std::array<std::uint8_t, kMemorySize> rec{};
        records::UfReadRec(m.DataH(), m.Data(), 1, rec.data(), rec.size(), false);
        SetMemoryVersion(rec.data(), tag);
        records::UfWriteRec(m.DataH(), m.Data(), 1, rec.data(), rec.size(), false);
        CloseAppFile(m);
    }
    std::string StoredVersion() {
        AppFile m;
        EXPECT_LT(OpenAppFile(m, 1, Path("@FFMEM1"), 0), 0);
        std::array<std::uint8_t, kMemorySize> rec{};
        records::UfReadRec(m.DataH(), m.Data(), 1, rec.data(), rec.size(), false);
        CloseAppFile(m);
        return MemoryVersion(rec.data());
    }
    static bool NothingOpen() {
        AppFileSet& f = Files();
        for (AppFile* a : {&f.memory, &f.accounts, &f.items, &f.relations, &f.barcodes, &f.altPrices,
                           &f.salespeople, &f.quantityDiscounts, &f.altSuppliers, &f.specifications})
            if (a->IsOpen()) return false;
        return true;
    }
};

TEST_F(OpeningTest, ACompanyWithAllFilesOpensAndCloses) {
    MakeCompany();
    for (const char* f : {"@FFEID1.DAT", "@FFEID1.IN1", "@FFEID1.IN2", "@FFPEL1.IN2", "@FFMEM1.DAT", "@FFMEM11.DAT",
                          "@FFSYNT.IN1", "@FFCURR.DAT", "@FFAXIO.IN1", "@FPRMAX"})
        EXPECT_TRUE(HostExists(f)) << f;
    for (const char* f : {"@FFPIN.DAT", "@FFKIN.DAT", "@FFPART.DAT", "@FFPELM1.DAT"}) EXPECT_FALSE(HostExists(f)) << f;
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
    Keys("");
    EXPECT_TRUE(OpenApplicationFiles(0));
    EXPECT_TRUE(App().filesOpen);
    EXPECT_TRUE(Files().items.IsOpen());
    EXPECT_TRUE(Files().items.Index(2).open);
    EXPECT_EQ(Currency().year.bookCurrency, 1);
    CloseApplicationFiles();
    EXPECT_FALSE(App().filesOpen);
    EXPECT_TRUE(NothingOpen());
}

}  // namespace
}  // namespace vc::appfiles
