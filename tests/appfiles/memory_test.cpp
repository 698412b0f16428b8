/*
 * Checks the single record of the shared memory file, first as a plain byte buffer and then on
 * disk. The buffer tests cover a fresh record, its version tag, tag comparison and the text of the
 * access log. The fixture then creates @FFMEM1 with one record and leaves it open as
 * Files().memory, because ReadMem and WriteMem move data between that open file and App().memory.
 * OnDisk reads the record past App().memory, so a test can tell what was really written from what
 * only changed in memory.
 */
#include "appfiles/memory.h"

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"

namespace vc::appfiles {
namespace {

TEST(MemoryLayoutTest, NewRecordAndItsVersion) {
    std::array<std::uint8_t, kMemorySize> r;
    // The 0x55 pattern makes any byte that InitMemoryRecord leaves untouched show up in the zero
    // check below.
    r.fill(0x55);
    InitMemoryRecord(r.data());
    EXPECT_EQ(r[0], '0');
    EXPECT_EQ(r[1], '0');
    EXPECT_EQ(r[7158], 8);
    EXPECT_EQ(MemoryVersion(r.data()), "(V.9.75)");
    for (std::size_t i = 2; i < 7158; ++i) ASSERT_EQ(r[i], 0) << i;
    // The fresh record holds 0.0 at 7071 and normalising turns it into 1.0. A second pass over 2.5
    // must leave it alone.
    NormaliseMemoryImage(r.data());
    EXPECT_EQ(GetF64(r.data(), 7071), 1.0);
    PutF64(r.data(), 7071, 2.5);
    NormaliseMemoryImage(r.data());
    EXPECT_EQ(GetF64(r.data(), 7071), 2.5);
}

TEST(MemoryLayoutTest, LogLines) {
    const std::uint16_t date = dialogs::PackDate(5, 3, 115);
    const std::string label = "UMANFILE-OPENMASTER";
    // Revision 0 yields one line, and with the flag false the task number 3 is not printed.
    EXPECT_EQ(MemoryLogLines(std::string("Σφάλμα ReadMem  : "_cp) + label, 0, false, 3, date),
              std::string("Σφάλμα ReadMem  : "_cp) + "UMANFILE-OPENMASTER, Task=Single User, Date=05/03/15\r\n");
    EXPECT_EQ(MemoryLogLines("X", 3, true, 7, date), "X, Task=07, Date=05/03/15\r\n->Memory.IsotRev=3\r\n");
}

TEST(MemoryLayoutTest, VersionTagsCompareByteThenLength) {
    struct Case {
        std::string a, b;
        int result;
    };
    // "(V.9.7" equals the start of "(V.9.75)", so length decides and the shorter tag ranks lower;
    // by the same rule a trailing x ranks higher.
    const Case cases[] = {
        {"(V.9.45)", "(V.9.75)", -1}, {"(V.9.76)", "(V.9.75)", 1}, {"(V.9.75)", "(V.9.75)", 0},
        {"(V.9.7", "(V.9.75)", -1},   {"", "(V.9.00)", -1},        {"(V.9.75)x", "(V.9.75)", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareVersionTags(c.a, c.b), c.result) << c.a << " " << c.b;
}

}  // namespace
}  // namespace vc::appfiles

#include <cstdlib>

#include "app_fixture.h"
#include "appfiles/app_file.h"
#include "appfiles/state.h"
#include "console/state.h"
#include "records/file_create.h"
#include "records/uf_file.h"

namespace vc::appfiles {
namespace {

class MemoryFileTest : public test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        console::Sys().SetWorkDate(dialogs::PackDate(5, 3, 115));
        records::CreateDataFile(Path("@FFMEM1"), kMemorySize, 1);
        AppFile& m = Files().memory;
        ASSERT_TRUE(OpenAppFile(m, records::OpenMode::kExclusive, Path("@FFMEM1"), 0).ok());
        std::array<std::uint8_t, kMemorySize> rec{};
        InitMemoryRecord(rec.data());
        // A marker byte away from the fields under test, used to show that a read and write cycle
        // keeps the rest of the record.
        rec[100] = 0x5A;
        std::int32_t n = 0;
        records::UfAddRec(m.DataH(), m.Data(), n, rec.data(), rec.size());
    }
    void TearDown() override {
        CloseAppFile(Files().memory);
        unsetenv("ELFTEST");
        AppFixture::TearDown();
    }
    std::array<std::uint8_t, kMemorySize> OnDisk() {
        std::array<std::uint8_t, kMemorySize> rec{};
        records::UfReadRec(Files().memory.DataH(), Files().memory.Data(), 1, rec.data(), rec.size(), false);
        return rec;
    }
};

TEST_F(MemoryFileTest, AZeroFactorReadsAndIsWrittenAsOne) {
    ReadMem();
    EXPECT_EQ(GetF64(App().memory.data(), mem::kFactor), 1.0);
    // The correction happens in App().memory alone; the disk keeps 0.0 until WriteMem.
    EXPECT_EQ(GetF64(OnDisk().data(), mem::kFactor), 0.0);
    WriteMem();
    const auto disk = OnDisk();
    EXPECT_EQ(GetF64(disk.data(), mem::kFactor), 1.0);
    EXPECT_EQ(disk[100], 0x5A);
    EXPECT_EQ(MemoryVersion(disk.data()), "(V.9.75)");
}

TEST_F(MemoryFileTest, AccessLogUnderElftest) {
    setenv("ELFTEST", "1", 1);
    ReadMem();  // IsotRev 0: nothing
    App().memory[mem::kIsotRev] = 1;
    WriteMem();
    EXPECT_FALSE(HostExists("@FFMEM1.ERR"));
    App().memory[mem::kIsotRev] = 3;
    WriteMem();
    // The label goes into the log line of the next ReadMem, which then clears it. The WriteMem
    // before had no label, hence the bare comma after its colon.
    SetOperationLabel("UMANFILE-OPENMASTER");
    ReadMem();
    EXPECT_TRUE(App().operationLabel.empty());
    EXPECT_EQ(ReadHostFile("@FFMEM1.ERR"),
              std::string("Σφάλμα WriteMem : , Task=Single User, Date=05/03/15\r\n->Memory.IsotRev=3\r\n"_cp) +
                  std::string("Σφάλμα ReadMem  : UMANFILE-OPENMASTER, Task=Single User, Date=05/03/15\r\n"
                              "->Memory.IsotRev=3\r\n"_cp));
    const std::string before = ReadHostFile("@FFMEM1.ERR");
    unsetenv("ELFTEST");
    // The stored IsotRev is still 3, so it is the absent ELFTEST variable that keeps the log
    // unchanged.
    ReadMem();
    EXPECT_EQ(ReadHostFile("@FFMEM1.ERR"), before);
}

}  // namespace
}  // namespace vc::appfiles
