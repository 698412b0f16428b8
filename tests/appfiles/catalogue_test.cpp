/*
 * Checks the catalogue that gives each data file of a company its path, record size, indexes and
 * title. The fixture first writes two parameter files that name part of the entries, and
 * BuildFileCatalogue then builds the catalogue for year 1 or 2 from them, from the settings and
 * from names of its own. The titles are asked for by number and need no built catalogue.
 */
#include "appfiles/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app_fixture.h"
#include "appfiles/state.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "shell/company_data.h"

namespace vc::appfiles {
namespace {

// Slots are 18 bytes apart from byte 128, and a name takes at most 17 characters: slot 11 begins
// at 128 + 198 = 326.
void PutSlot(std::uint8_t* def, int slot, std::string_view name) { PutPStr(def, 128 + 18 * slot, 17, name); }

class CatalogueTest : public test::AppFixture {
protected:
    void SetUp() override {
        // Has to come before the base SetUp, which makes the directory 007 and sets the company
        // number that Path resolves with.
        company_ = 7;
        AppFixture::SetUp();
        std::array<std::uint8_t, 512> kvt000{}, kvt001{};
        const char* names[] = {"",         "@FFACC",  "@FFSTOCK", "@FFSALE",  "@FFTACC", "@FFTSTK",
                               "@FFOLDCH", "@FFSDOC", "@FFSLIN",  "@FFPDOC",  "@FFPLIN", "@FFALTS",
                               "@FFQDSC",  "@FFPROD", "@FFCONS",  "@FFTABLES"};
        // names[0] is only a filler, so that an index into names is also the slot number.
        for (int n = 1; n <= 15; ++n) PutSlot(kvt000.data(), n, names[n]);
        // Slots 11 and 14 of this second file are expected back as entries 33 and 36.
        PutSlot(kvt001.data(), 11, "@FFCHQ");
        PutSlot(kvt001.data(), 12, "@FFTCHQ");
        PutSlot(kvt001.data(), 13, "@FFDCHQ");
        PutSlot(kvt001.data(), 14, "@FFPCHQ");
        shell::WriteParameterFile(Path("@KVT000.PGF"), kvt000);
        shell::WriteParameterFile(Path("@KVT001.PGF"), kvt001);
        kvt000_ = kvt000;
        // Entry 22 takes its name from the settings, not from a slot. It is set after the base
        // SetUp, whose resets come first.
        Settings().cashMovementsName = "@FFCASH";
    }
    shell::CompanyRecord kvt000_{};
};

TEST_F(CatalogueTest, PathsOfBothYears) {
    FileCatalogue one, two;
    BuildFileCatalogue(one, 1);
    BuildFileCatalogue(two, 2);
    struct Case {
        int entry;
        std::string year1, year2;
    };
    // Some entries get the year added to their name and others are shared by both years. FFMEM12
    // is entry 19 in year 2, the name FFMEM1 with a 2 after it, and not a form of entry 16.
    const Case cases[] = {
        {1, Path("@FFACC1"), Path("@FFACC2")},      {6, Path("@FFOLDCH"), Path("@FFOLDCH")},
        {15, Path("@FFTABLES"), Path("@FFTABLES")}, {16, Path("@FFMEM1"), Path("@FFMEM2")},
        {18, Path("@FFSYNT"), Path("@FFSYNT")},     {19, Path("@FFMEM11"), Path("@FFMEM12")},
        {20, Path("@FFACCM1"), Path("@FFACCM2")},   {21, Path("@FFSTOCKM1"), Path("@FFSTOCKM2")},
        {22, Path("@FFCASH"), Path("@FFCASH")},     {33, Path("@FFCHQ"), Path("@FFCHQ")},
        {36, Path("@FFPCHQ"), Path("@FFPCHQ")},     {39, Path("@FFTDP1"), Path("@FFTDP2")},
        {45, Path("@FFCJOB"), Path("@FFCJOB")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(one[c.entry].path.str(), c.year1) << c.entry;
        EXPECT_EQ(two[c.entry].path.str(), c.year2) << c.entry;
    }
    // The expected paths above come from Path as well; these endings are written out, so the
    // company directory is checked on its own.
    EXPECT_TRUE(two[16].path.view().ends_with("\\007\\FFMEM2"));
    EXPECT_TRUE(two[19].path.view().ends_with("\\007\\FFMEM12"));
    EXPECT_TRUE(two[18].path.view().ends_with("\\007\\FFSYNT"));
    // KVT000 is the loaded definition again afterwards.
    EXPECT_EQ(shell::Shell().parameters, kvt000_);
}

TEST_F(CatalogueTest, SizesAndIndexesAsCreated) {
    FileCatalogue cat;
    BuildFileCatalogue(cat, 1);
    // The unary plus gives EXPECT_EQ, which takes references, a copy of the value instead of the
    // field itself.
    EXPECT_EQ(+cat[2].recordSize, 2240);
    EXPECT_EQ(+cat[2].indexCount, 2);
    EXPECT_EQ(cat[2].keyLength[0], 16);
    EXPECT_EQ(cat[2].keyKinds[0], 2);
    EXPECT_EQ(cat[2].keyLength[1], 24);
    EXPECT_EQ(cat[2].keyKinds[1], 3);
    EXPECT_EQ(+cat[5].indexCount, 3);
    EXPECT_EQ(cat[5].keyLength[2], 10);
    EXPECT_EQ(+cat[16].recordSize, 7168);
    EXPECT_EQ(+cat[16].indexCount, 0);
    EXPECT_EQ(+cat[24].recordSize, 0);
    EXPECT_EQ(cat[27].keyKinds[0], 9);
    for (int n = 1; n <= kCatalogueSize; ++n) {
        EXPECT_EQ(+cat[n].reserved, 0);
        EXPECT_EQ(cat[n].title.str(), FileTitle(n));
        // Index places beyond indexCount must have key length 0; for entry 16, which has no index,
        // that means all of them.
        for (int i = cat[n].indexCount; i < kMaxIndexes; ++i) EXPECT_EQ(cat[n].keyLength[i], 0) << n;
    }
}

TEST_F(CatalogueTest, TitlesKeepTheirFullLength) {
    EXPECT_EQ(FileTitle(39), std::string("Αρχείο Τρόπων Πληρωμής Παρ.Πωλ."_cp));
    EXPECT_EQ(FileTitle(23), std::string("Αρχείο Παραστατικών Ενδοδιακιν."_cp));
    // The text is in code page 737, one byte a letter, so size() counts letters and 31 is the
    // longest title allowed.
    EXPECT_EQ(FileTitle(23).size(), 31u);
    EXPECT_EQ(FileTitle(25).size(), 31u);
    EXPECT_EQ(FileTitle(29).substr(7, 1), "K");  // Latin capital, as stored
    EXPECT_EQ(FileSubject(2), std::string("Ειδών Αποθήκης"_cp));
    for (int n = 1; n <= kCatalogueSize; ++n) EXPECT_LE(FileTitle(n).size(), 31u);
    // Entries are numbered from 1; a number outside the catalogue gets an empty title, not an
    // error.
    EXPECT_EQ(FileTitle(0), "");
    EXPECT_EQ(FileTitle(46), "");
}

}  // namespace
}  // namespace vc::appfiles
