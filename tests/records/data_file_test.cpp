/*
 * Runs the data-file calls on a new file and compares the status they leave, the header fields
 * held in the descriptor and the bytes on disk. The fixture's Make, Open and Add share one handle
 * and one descriptor, so a test makes the file, opens it and then adds records through whatever
 * file that handle has open. Record n starts at n times the record size and the header takes the
 * place of record 0. Deleted records form a chain that later adds use up before the file grows.
 */
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

#include "records/file_create.h"
#include "records_support.h"

namespace vc::records::testing {
namespace {

// Reads through a stream of its own, so it shows what has reached the disk and not what the
// descriptor still holds.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The tag sits at byte 8, past the free-chain link that a delete writes at byte 4, so a deleted
// record can still be told by its tag.
struct Rec84 {
    std::array<std::uint8_t, 84> b{};
    explicit Rec84(int tag = 1) {
        b[0] = 'R';
        PutI32(b.data(), 8, tag);
    }
    int Tag() const { return GetI32(b.data(), 8); }
};

class DataFileTest : public RecordsTest {
protected:
    void Make(std::int32_t capacity, std::uint16_t size = 84) {
        CreateDataFile(Path("F"), size, capacity);
        ASSERT_EQ(UfStatus(), kUfOk);
    }
    void Open(int mode = 1) {
        UfReset(h, d);
        UfOpen(h, d, static_cast<OpenMode>(mode), Path("F"), 0);
        ASSERT_EQ(UfStatus(), kUfOk);
    }
    // A failure comes back as the negated status, so one comparison covers both the record number
    // and the error.
    std::int32_t Add(int tag) {
        std::int32_t n = 0;
        Rec84 r(tag);
        UfAddRec(h, d, n, r.b.data(), r.b.size());
        return UfStatus() == kUfOk ? n : -UfStatus();
    }
    // Whether another handle can lock the byte: false while this process's
    // descriptor holds it.
    bool ByteFree(std::int32_t offset) {
        platform::FileHandle other = 0;
        EXPECT_EQ(platform::OsOpen(other, Path("F.DAT"), 0x40, false), 0);
        const auto e = platform::OsLockRegion(other, false, offset, 1);
        if (e == 0) platform::OsLockRegion(other, true, offset, 1);
        platform::OsClose(other);
        return e == 0;
    }
    UfHandle h = 0;
    UfDescriptor d;
};

TEST_F(DataFileTest, SizeHeaderAndLockOffsets) {
    Make(2000);
    EXPECT_EQ(FileBytes(Path("F.DAT")).size(), 168084u);
    UseWorkstation(1);
    Open();
    EXPECT_EQ(d.LockBaseOffset(), 1192000);
    EXPECT_TRUE(d.lockingAvailable);
    UfLockUpdate(h, d, true);
    EXPECT_FALSE(ByteFree(1192000));
    EXPECT_TRUE(ByteFree(1192001));  // the access byte is held only inside an operation
    UfLockUpdate(h, d, false);
    EXPECT_TRUE(ByteFree(1192000));
    ASSERT_EQ(Add(1), 1);
    for (int i = 2; i <= 5; ++i) Add(i);
    Rec84 r;
    UfReadRec(h, d, 5, r.b.data(), r.b.size(), true);
    EXPECT_EQ(UfStatus(), kUfOk);
    // Record n is locked at the base plus n times the record size: 1192000 + 5 * 84 = 1192420. The
    // locking read takes it and the write with the same flag releases it.
    EXPECT_FALSE(ByteFree(1192420));
    UfWriteRec(h, d, 5, r.b.data(), r.b.size(), true);
    EXPECT_TRUE(ByteFree(1192420));
    EXPECT_TRUE(ByteFree(1192000));
}

TEST_F(DataFileTest, NewFileHeaderBytes) {
    Make(10, 100);
    const auto bytes = FileBytes(Path("F.DAT"));
    ASSERT_EQ(bytes.size(), 1100u);
    std::uint8_t expect[24] = {};
    PutI32(expect, 4, 10);
    PutU16(expect, 8, 1);
    PutU16(expect, 10, 100);
    EXPECT_EQ(std::memcmp(bytes.data(), expect, 24), 0);
}

TEST_F(DataFileTest, FreeChainOrderAndHighestRecord) {
    Make(20);
    Open();
    for (int i = 1; i <= 9; ++i) ASSERT_EQ(Add(i), i);
    // The chain is last in, first out: after these deletes 5 leads to 3 and 3 ends it, so the adds
    // below get 5, then 3, and then 9 from the count of 8.
    UfDeleteRec(h, d, 3);
    UfDeleteRec(h, d, 5);
    EXPECT_EQ(d.FreeHead(), 5);
    EXPECT_EQ(d.FreeCount(), 2);
    UfDeleteRec(h, d, 9);  // the highest: count drops, not chained
    EXPECT_EQ(d.Count(), 8);
    EXPECT_EQ(d.FreeCount(), 2);
    Rec84 r;
    UfReadRec(h, d, 3, r.b.data(), r.b.size(), false);
    EXPECT_EQ(UfStatus(), kUfFree);
    EXPECT_EQ(GetI32(r.b.data(), 4), -1);  // end of the chain
    EXPECT_EQ(r.b[2], 0);
    EXPECT_EQ(r.Tag(), 3);  // the other bytes stay
    UfReadRec(h, d, 9, r.b.data(), r.b.size(), false);
    EXPECT_EQ(UfStatus(), kUfRange);
    EXPECT_EQ(Add(50), 5);
    EXPECT_EQ(Add(30), 3);
    EXPECT_EQ(Add(90), 9);
    EXPECT_TRUE(log.warnings.empty());
}

TEST_F(DataFileTest, FullFileAndFlagClearedByDelete) {
    Make(3);
    Open();
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(Add(i), i);
    EXPECT_EQ(Add(4), -kUfFileFull);
    EXPECT_TRUE(d.Full());
    EXPECT_EQ(GetU16(FileBytes(Path("F.DAT")).data(), 8) & kFullFlag, kFullFlag);  // written at once
    EXPECT_EQ(Add(4), -kUfFileFull);
    UfDeleteRec(h, d, 2);
    EXPECT_FALSE(d.Full());
    EXPECT_EQ(Add(5), 2);
}

TEST_F(DataFileTest, ReadOutcomes) {
    Make(5);
    Open();
    Add(1);
    Add(2);
    UfDeleteRec(h, d, 1);
    Rec84 r;
    // The count is 2 and the capacity 5, so record 3 is out of range although the file has room
    // for it.
    const struct {
        std::int32_t n;
        std::int16_t status;
    } cases[] = {{-1, kUfRange}, {1, kUfFree}, {2, kUfOk}, {3, kUfRange}, {6, kUfRange}};
    for (const auto& c : cases) {
        UfReadRec(h, d, c.n, r.b.data(), r.b.size(), true);
        EXPECT_EQ(UfStatus(), c.status) << c.n;  // single-user: the lock never fails
    }
}

TEST_F(DataFileTest, ExclusiveFileWritesItsHeaderAtClose) {
    Make(5);
    Open(0);
    Add(1);
    // In mode 0 the count on disk stays 0 until the close; a reader of the file before that sees
    // the old header.
    EXPECT_EQ(GetI32(FileBytes(Path("F.DAT")).data(), 0), 0);
    EXPECT_TRUE(d.headerPending);
    UfClose(h, d);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(GetI32(FileBytes(Path("F.DAT")).data(), 0), 1);
}

TEST_F(DataFileTest, OpenTwiceIsFatalAndMissingFileIs255) {
    UfOpen(h, d, records::OpenMode::kShared, Path("NONE"), 0);
    EXPECT_EQ(UfStatus(), kUfMissing);
    EXPECT_EQ(h, 0);
    Make(5);
    Open();
    try {
        UfOpen(h, d, records::OpenMode::kShared, Path("F"), 0);
        FAIL() << "no fatal error";
    } catch (const FatalSeen& f) {
        EXPECT_EQ(f.point, 0);
        EXPECT_NE(f.text.find(" F "), std::string::npos);
    }
}

// Records added in one write at the end of the file are what as many adds
// one at a time give, header and bytes; with a free chain, or without room
// for all of them, nothing is written.
TEST_F(DataFileTest, ARunAddedAtTheEndIsWhatSingleAddsGive) {
    CreateDataFile(Path("SINGLE"), 84, 10);
    UfReset(h, d);
    UfOpen(h, d, records::OpenMode::kShared, Path("SINGLE"), 0);
    for (int i = 1; i <= 6; ++i) ASSERT_EQ(Add(i), i);
    UfClose(h, d);
    Make(10);
    Open();
    ASSERT_EQ(Add(1), 1);
    ASSERT_EQ(Add(2), 2);
    std::vector<std::uint8_t> run;
    for (int tag : {3, 4, 5}) {
        const Rec84 r(tag);
        run.insert(run.end(), r.b.begin(), r.b.end());
    }
    EXPECT_TRUE(UfAppendRecs(h, d, 3, run.data()));
    EXPECT_EQ(UfStatus(), kUfOk);
    EXPECT_EQ(Add(6), 6);
    EXPECT_EQ(FileBytes(Path("F.DAT")), FileBytes(Path("SINGLE.DAT")));

    const std::vector<std::uint8_t> before = FileBytes(Path("F.DAT"));
    std::vector<std::uint8_t> five(5 * 84, 'x');
    // Six of ten records are used, so four fit and five do not. The bytes stay equal, so unlike a
    // refused single add this one does not write the full flag.
    EXPECT_FALSE(UfAppendRecs(h, d, 5, five.data()));
    EXPECT_EQ(UfStatus(), kUfFileFull);
    EXPECT_EQ(FileBytes(Path("F.DAT")), before);
    UfDeleteRec(h, d, 2);
    const std::vector<std::uint8_t> chained = FileBytes(Path("F.DAT"));
    // False with kUfOk is not an error: the caller must look at the status to tell it from a full
    // file, and add the records singly.
    EXPECT_FALSE(UfAppendRecs(h, d, 1, five.data()));
    EXPECT_EQ(UfStatus(), kUfOk) << "a free chain: the records go one by one";
    EXPECT_EQ(FileBytes(Path("F.DAT")), chained);
    EXPECT_EQ(d.Count(), 6);
}

TEST_F(DataFileTest, UserAreaIsCutToTheRecord) {
    Make(5, 40);
    Open();
    std::uint8_t area[20];
    std::memset(area, 'u', sizeof area);
    // Record 0 ends at byte 39, so a 20-byte area must be cut or it would run into record 1.
    UfUserArea(h, d, sizeof area, area, true);
    const auto bytes = FileBytes(Path("F.DAT"));
    EXPECT_EQ(bytes[32], 'u');
    EXPECT_EQ(bytes[39], 'u');
    EXPECT_EQ(bytes[40], 0);  // record 1 untouched
}

}  // namespace
}  // namespace vc::records::testing
