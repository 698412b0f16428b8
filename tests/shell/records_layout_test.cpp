// Byte layouts of the shell's small files: event log entries, workstation
// markers, company data.
#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core/cp737.h"
#include "shell/company_data.h"
#include "shell/event_log.h"
#include "shell/scramble.h"
#include "shell/workstation_marker.h"

namespace vc::shell {
namespace {

// Sets every field of the context to a value of its own, so that a field written at a wrong offset
// shows up.
TEST(EventLogEntry, FieldsAtTheirOffsetsAndTextsCut) {
    LogContext c;
    c.workDate = 0x1234;
    c.date = 0x2345;
    c.time = 600;
    c.workstation = 7;
    c.operatorNumber = -1;
    c.company = 12;
    // Longer than its field: the code is cut to 3 characters, and the version below to 9.
    c.appCode = "KVTX";
    c.version = "(V.9.75)-LONG";
    c.operatorName = "VORN";
    const std::string text(70, 'a');
    // 70000 does not fit in 16 bits, so it shows that the last number is stored in 32.
    const LogRecord e = BuildLogEntry(c, text, 9999, 70000);
    EXPECT_EQ(GetU16(e.data(), 0), 0x1234);
    EXPECT_EQ(GetU16(e.data(), 2), 0x2345);
    EXPECT_EQ(GetU16(e.data(), 4), 600);
    EXPECT_EQ(GetI16(e.data(), 6), 7);
    EXPECT_EQ(GetI16(e.data(), 8), -1);
    EXPECT_EQ(GetI16(e.data(), 10), 12);
    // Texts are a length byte followed by their characters. This one takes 14 to 17, the version
    // 18 to 27, and the next number starts at 28.
    EXPECT_EQ(GetPStr(e.data(), 14, 3), "KVT");
    EXPECT_EQ(GetPStr(e.data(), 18, 9), "(V.9.75)-");
    EXPECT_EQ(GetI16(e.data(), 28), 9999);
    EXPECT_EQ(GetI32(e.data(), 30), 70000);
    // The length after the cut from 70. With it the text fills bytes 34 to 91, and the operator
    // name follows at 92.
    EXPECT_EQ(e[34], 57);
    EXPECT_EQ(GetPStr(e.data(), 34, 57), text.substr(0, 57));
    EXPECT_EQ(GetPStr(e.data(), 92, 7), "VORN");
    for (std::size_t i = 100; i < kLogRecordSize; ++i) EXPECT_EQ(e[i], 0) << i;
}

TEST(EventLogRing, WrapsAfterTheLastRecord) {
    struct Case {
        // Record 0 is the header, so an empty log starts at record 1. After 4096 the ring returns
        // to 1 and sets the mark, which then stays set, as for 17. A last number beyond the ring,
        // such as 60000, is treated like a full ring.
        std::uint16_t last, wrapped, record, wrappedAfter;
    } cases[] = {{0, 0, 1, 0}, {1, 0, 2, 0}, {4095, 0, 4096, 0}, {4096, 0, 1, 1}, {17, 1, 18, 1}, {60000, 0, 1, 1}};
    for (const auto& c : cases) {
        const LogSlot s = NextLogSlot(c.last, c.wrapped);
        EXPECT_EQ(s.record, c.record) << c.last;
        EXPECT_EQ(s.wrapped, c.wrappedAfter) << c.last;
    }
}

TEST(WorkstationMarker, LayoutAndNames) {
    // 725 minutes are 12:05. Negative company and operator numbers check that both fields keep
    // their sign.
    WorkstationMarker m{0x4A6F, 725, -3, "Αποθήκη (V.9.75)"_cp, 42, -2};
    const auto b = EncodeMarker(m);
    EXPECT_EQ(GetU16(b.data(), 0), 0x4A6F);
    EXPECT_EQ(GetU16(b.data(), 2), 725);
    EXPECT_EQ(GetI16(b.data(), 4), -3);
    EXPECT_EQ(b[6], m.text.size());
    // The text starts with its length at byte 6, and the workstation has a single byte at 87.
    EXPECT_EQ(b[87], 42);
    EXPECT_EQ(GetI16(b.data(), 88), -2);
    const WorkstationMarker back = DecodeMarker(b.data());
    EXPECT_EQ(back.text, m.text);
    EXPECT_EQ(back.accessLevel, -2);

    EXPECT_EQ(MarkerFileName("KVT", 7), "KVT.007");
    // Case does not matter, and letters such as 0ab may appear in the extension. APL, SYS and a
    // fourth character are refused, as is another program code.
    EXPECT_TRUE(IsMarkerName("KVT.012", "KVT"));
    EXPECT_TRUE(IsMarkerName("kvt.0ab", "KVT"));
    EXPECT_FALSE(IsMarkerName("KVT.APL", "KVT"));
    EXPECT_FALSE(IsMarkerName("KVT.SYS", "KVT"));
    EXPECT_FALSE(IsMarkerName("KVT.0123", "KVT"));
    EXPECT_FALSE(IsMarkerName("KVA.001", "KVT"));
}

TEST(CompanyData, NameScrambledOnDiskAndRecordBalanced) {
    CompanyRecord d{};
    SetCompanyName(d, "ΑΛΦΑ Α.Ε."_cp);
    SetFixedField(d, company::kTaxNumber, company::kTaxNumberLength, "094000000");
    SetEuroData(d, 340.75, 0x2A21, 2);
    d[500] = 0x5A;  // reserved, carried
    const CompanyRecord disk = CompanyDataToDisk(d);
    // Byte 1 is the first character of the name, and it uses table entry 0. The installation
    // record differs: there the entry follows from the byte's offset in the record.
    EXPECT_EQ(disk[1], static_cast<std::uint8_t>("Α"_cp.view()[0]) ^ kScrambleTable[0]);
    unsigned sum = 0;
    for (auto b : disk) sum += b;
    // The sum is taken over the bytes as stored, after scrambling.
    EXPECT_EQ(sum % 256, kCompanyDataCheck);

    const CompanyRecord back = CompanyDataFromDisk(disk.data(), disk.size());
    EXPECT_EQ(CompanyName(back), "ΑΛΦΑ Α.Ε."_cp.str());
    // The fixed field comes back padded with blanks: nine digits and three blanks.
    EXPECT_EQ(CompanyTaxNumber(back), "094000000   ");
    EXPECT_EQ(EuroRate(back), 340.75);
    EXPECT_EQ(EuroDate(back), 0x2A21);
    EXPECT_EQ(EuroDecimals(back), 2);
    EXPECT_EQ(back[500], 0x5A);

    // Hands over only the first 20 bytes, as from a file that was cut short.
    const CompanyRecord shortFile = CompanyDataFromDisk(disk.data(), 20);
    EXPECT_EQ(shortFile[100], 0) << "bytes a short file does not hold stay clear";
}

TEST(CompanyData, DatesNeverMoveBackwards) {
    CompanyRecord mine{}, stored{};
    PutU16(mine.data(), company::kLastWorkDate, 0x2A21);
    PutU16(stored.data(), company::kLastWorkDate, 0x2B01);
    PutU16(mine.data(), company::kSecondDate, 0x2B05);
    PutU16(stored.data(), company::kSecondDate, 0x2A01);
    // Each field keeps the larger of its two packed values, which is the later date. One comes
    // from stored and one from mine, so neither record wins as a whole.
    KeepLaterDates(mine, stored);
    EXPECT_EQ(GetU16(mine.data(), company::kLastWorkDate), 0x2B01);
    EXPECT_EQ(GetU16(mine.data(), company::kSecondDate), 0x2B05);
}

}  // namespace
}  // namespace vc::shell
