// Stored layouts of the shell's files: installation record, company data,
// event log entries, workstation markers and operator message slots. Only
// what the layouts fix is checked; scramble values and check values are
// the program's own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>

#include "console/state.h"
#include "core/core_state.h"
#include "platform/platform_state.h"
#include "platform/term_options.h"
#include "shell/company_data.h"
#include "shell/event_log.h"
#include "shell/installation.h"
#include "shell/operator_messages.h"
#include "shell/shell_settings.h"
#include "shell/shell_state.h"
#include "shell/workstation_marker.h"

namespace vc::audit {
namespace {

// The counted constructor copies zero bytes as well, so a stored text can be compared together
// with its length byte.
std::string At(const std::uint8_t* b, std::size_t off, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(b) + off, n);
}
// Low byte first whatever the host's byte order: 0x21 followed by 0x93 gives 0x9321. Nothing is
// range-checked, so off + 1 must still lie inside the buffer.
std::uint32_t U16(const std::uint8_t* b, std::size_t off) { return b[off] | (b[off + 1] << 8); }
// The total is held in an int, so even 512 bytes of 255 (130560) add up without overflow before
// the remainder is taken.
int Sum(const std::uint8_t* b, std::size_t n) { return std::accumulate(b, b + n, 0) % 256; }

// The record is filled with a known pattern first, so that a setter writing outside its own field
// shows up against the copy kept in before.
TEST(ShellLayoutTest, InstallationRecordFields) {
    shell::InstallationRecord r;
    for (std::size_t i = 0; i < r.bytes.size(); ++i) r.bytes[i] = static_cast<std::uint8_t>(i * 7);
    const auto before = r.bytes;
    r.SetOperatorKey(0, "AB");
    r.SetOperatorKey(7, "KEY7777");
    r.SetOperatorName(3, "NAME3");
    r.SetAppOptions(0x9321);
    // The literal is split because a hex escape swallows every hex digit after it, so A and B
    // would become part of the number.
    EXPECT_EQ(At(r.bytes.data(), 40, 3),
              "\x02"
              "AB");
    // Keys lie 8 bytes apart, so key 7 starts at 40 + 7 * 8 = 96, and its seven characters fill
    // the slot behind the length byte.
    EXPECT_EQ(At(r.bytes.data(), 40 + 56, 8), "\x07KEY7777");
    // Names use the same 8-byte step: name 3 starts at 171 + 3 * 8 = 195.
    EXPECT_EQ(At(r.bytes.data(), 171 + 24, 6), "\x05NAME3");
    EXPECT_EQ(U16(r.bytes.data(), 135), 0x9321u);
    EXPECT_TRUE(r.NamesFilled());
    EXPECT_EQ(r.bytes[113] & 1, 1);
    // Going through on and then off shows each flag both set and cleared; each is bit 1 of its own
    // byte.
    for (bool on : {true, false}) {
        r.SetForcesSingleUser(on);
        EXPECT_EQ((r.bytes[112] >> 1) & 1, on ? 1 : 0);
        r.SetServiceKeySet(on ? 1 : 0);
        EXPECT_EQ((r.bytes[113] >> 1) & 1, on ? 1 : 0);
        EXPECT_EQ(r.bytes[113] & 1, 1);  // the names bit is kept
    }
    // Bytes no field names are kept as they were.
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(r.bytes[i], before[i]) << i;
    for (std::size_t i = 237; i < 256; ++i) EXPECT_EQ(r.bytes[i], before[i]) << i;

    // Balancing changes byte 134 only; two balanced records sum alike.
    shell::InstallationRecord a = r, b = shell::NewInstallationRecord();
    a.Balance();
    for (std::size_t i = 0; i < 256; ++i)
        if (i != 134) {
            EXPECT_EQ(a.bytes[i], r.bytes[i]) << i;
        }
    EXPECT_TRUE(a.ChecksumOk());
    // The two records hold different contents, so equal sums show that balancing aims at one fixed
    // total, without the test having to name it.
    EXPECT_EQ(Sum(a.bytes.data(), 256), Sum(b.bytes.data(), 256));
    // Scrambling is an exclusive-or with a table repeating every 11 bytes.
    const auto raw = shell::EncodeInstallation(a);
    // Xoring the scrambled byte with the plain one gives back the table byte, which must recur 11
    // places on. The period is checked this way without knowing the table.
    for (std::size_t i = 0; i + 11 < 256; ++i) EXPECT_EQ(raw[i] ^ a.bytes[i], raw[i + 11] ^ a.bytes[i + 11]) << i;
    shell::InstallationRecord back;
    EXPECT_TRUE(shell::DecodeInstallation(raw.data(), raw.size(), back));
    EXPECT_EQ(back.bytes, a.bytes);
}

TEST(ShellLayoutTest, CompanyDataFields) {
    shell::CompanyRecord d{};
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i * 3 + 1);
    shell::SetEuroData(d, 340.75, 0x2A21, 2);
    double rate;
    // Offset 444 is not a multiple of 8, so the double is copied out instead of being read through
    // a cast pointer. 340.75 has an exact binary form, which allows the plain equality check
    // below.
    std::memcpy(&rate, d.data() + 444, 8);
    EXPECT_EQ(rate, 340.75);
    EXPECT_EQ(U16(d.data(), 452), 0x2A21u);
    EXPECT_EQ(d[454], 2);
    d[288] = 0x0C;
    d[289] = 0x00;
    EXPECT_EQ(shell::CompanyNumberOf(d), 12);
    shell::SetCompanyName(d, "ACME");
    shell::SetCompanyWarning(d, "#Note");
    EXPECT_EQ(At(d.data(), 361, 6), "\x05#Note");
    const shell::CompanyRecord mem = d;
    const shell::CompanyRecord disk = shell::CompanyDataToDisk(d);
    EXPECT_EQ(disk[0], 4);  // the length byte stays plain
    EXPECT_NE(At(disk.data(), 1, 4), "ACME");
    // From byte 32 on the disk image must equal memory. Byte 255 is exempt, and the sums compared
    // below cover it.
    for (std::size_t i = 32; i < 512; ++i)
        if (i != 255) {
            EXPECT_EQ(disk[i], mem[i]) << i;
        }
    shell::CompanyRecord other{};
    const shell::CompanyRecord otherDisk = shell::CompanyDataToDisk(other);
    // A filled record and an all-zero one must reach the same sum on disk, so the total does not
    // depend on the contents.
    EXPECT_EQ(Sum(disk.data(), 512), Sum(otherDisk.data(), 512));
    const shell::CompanyRecord back = shell::CompanyDataFromDisk(disk.data(), disk.size());
    EXPECT_EQ(shell::CompanyName(back), "ACME");
}

TEST(ShellLayoutTest, EventLogEntryAndRing) {
    shell::LogContext c;
    c.workDate = 0x1111;
    c.date = 0x2222;
    c.time = 0x0333;
    c.workstation = 17;
    c.operatorNumber = -2;
    c.company = 42;
    c.appCode = "KVT";
    c.version = "V.9.75";
    c.operatorName = "VORN";
    const shell::LogRecord e = shell::BuildLogEntry(c, "Login text", 9999, 0x01020304);
    ASSERT_EQ(e.size(), 128u);
    EXPECT_EQ(U16(e.data(), 0), 0x1111u);
    EXPECT_EQ(U16(e.data(), 2), 0x2222u);
    EXPECT_EQ(U16(e.data(), 4), 0x0333u);
    EXPECT_EQ(U16(e.data(), 6), 17u);
    // Negative numbers are stored as 16-bit two's complement: 0x10000 - 2 = 0xFFFE.
    EXPECT_EQ(U16(e.data(), 8), 0xFFFEu);
    EXPECT_EQ(U16(e.data(), 10), 42u);
    EXPECT_EQ(U16(e.data(), 12), 0u);
    EXPECT_EQ(At(e.data(), 14, 4), "\x03KVT");
    EXPECT_EQ(At(e.data(), 18, 7), "\x06V.9.75");
    EXPECT_EQ(U16(e.data(), 28), 9999u);
    EXPECT_EQ(At(e.data(), 30, 4), "\x04\x03\x02\x01");
    EXPECT_EQ(At(e.data(), 34, 11), "\x0ALogin text");
    EXPECT_EQ(At(e.data(), 92, 5), "\x04VORN");
    for (std::size_t i = 100; i < 128; ++i) EXPECT_EQ(e[i], 0) << i;
    // A long text is cut to 57 characters.
    const shell::LogRecord l = shell::BuildLogEntry(c, std::string(80, 'x'), 9999, 1);
    EXPECT_EQ(l[34], 57);
    // The length byte at 34 and 57 characters end at byte 91, so the operator name's length byte
    // at 92 must be untouched by the long text.
    EXPECT_EQ(l[92], 4);

    struct Slot {
        std::uint16_t last, wrapped, record, wrappedAfter;
    };
    // Entries use records 1 to 4096. After 4095 comes 4096; after 4096 comes 1 with the flag set;
    // once set, the flag stays, as 7 with 1 gives 8 with 1.
    for (const Slot s : {Slot{0, 0, 1, 0}, Slot{1, 0, 2, 0}, Slot{4095, 0, 4096, 0}, Slot{4096, 0, 1, 1},
                         Slot{4096, 1, 1, 1}, Slot{7, 1, 8, 1}}) {
        const shell::LogSlot n = shell::NextLogSlot(s.last, s.wrapped);
        EXPECT_EQ(n.record, s.record) << s.last;
        EXPECT_EQ(n.wrapped, s.wrappedAfter) << s.last;
    }
}

TEST(ShellLayoutTest, WorkstationMarkerFields) {
    shell::WorkstationMarker m;
    m.date = 0x4A21;
    m.time = 601;
    m.company = -1;
    m.text = "Title V.9.75";
    m.workstation = 9;
    m.accessLevel = -3;
    const auto raw = shell::EncodeMarker(m);
    ASSERT_EQ(raw.size(), 128u);
    EXPECT_EQ(U16(raw.data(), 0), 0x4A21u);
    EXPECT_EQ(U16(raw.data(), 2), 601u);
    EXPECT_EQ(U16(raw.data(), 4), 0xFFFFu);
    // The length byte is 12 (0x0C). The text field has bytes 6 to 86, since the workstation number
    // follows at 87.
    EXPECT_EQ(At(raw.data(), 6, 13), "\x0CTitle V.9.75");
    EXPECT_EQ(raw[87], 9);
    EXPECT_EQ(U16(raw.data(), 88), 0xFFFDu);
    for (std::size_t i = 90; i < 128; ++i) EXPECT_EQ(raw[i], 0) << i;
    // The workstation number becomes the file extension, padded with zeros to three digits.
    EXPECT_EQ(shell::MarkerFileName("KVT", 7), "KVT.007");
}

TEST(ShellLayoutTest, MessageSlotFields) {
    // A record holds 64 slots of 64 bytes. The 0xAB fill makes a stray write visible, and slot 63,
    // at byte 4032, is the last that fits.
    std::vector<std::uint8_t> rec(4096, 0xAB);
    shell::MessageSlot m;
    m.date = 0x4A21;
    m.time = 75;
    m.urgent = true;
    m.dated = false;
    m.recipients = 0x81;
    m.received = 0x01;
    m.text = "Hello";
    shell::PutMessageSlot(rec.data(), 63, m);
    const std::size_t at = 63 * 64;
    EXPECT_EQ(U16(rec.data(), at), 0x4A21u);
    EXPECT_EQ(U16(rec.data(), at + 2), 75u);
    EXPECT_NE(rec[at + 4], 0);
    // The fill was 0xAB, so a zero here proves that a false flag is written out and not just
    // skipped.
    EXPECT_EQ(rec[at + 5], 0);
    EXPECT_EQ(rec[at + 6], 0x81);
    EXPECT_EQ(rec[at + 7], 0x01);
    EXPECT_EQ(At(rec.data(), at + 8, 6), "\x05Hello");
    // ASSERT ends the test at the first damaged byte instead of reporting up to 4032 of them.
    for (std::size_t i = 0; i < at; ++i) ASSERT_EQ(rec[i], 0xAB) << i;
    const shell::MessageSlot back = shell::GetMessageSlot(rec.data(), 63);
    EXPECT_EQ(back.text, "Hello");
    EXPECT_FALSE(back.dated);
}

}  // namespace
}  // namespace vc::audit

namespace vc::audit {
namespace {

// The log file as appended to: header record 0 with the last record
// written at 6 and the wrapped flag at 8, entries from record 1 on.
TEST(ShellLayoutTest, EventLogFileAsAppended) {
    ResetCore();
    platform::ResetPlatform();
    console::ResetConsoleState();
    platform::InstallHeadlessConsole("");
    shell::ResetShell();
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/vc_audit_log_XXXXXX";
    const std::string dir = std::string(::mkdtemp(tmpl)) + "/";
    console::Sys().SetSystemDirectory(dir);
    // The directory and the switch bit are set before the first event is logged; the OR keeps the
    // other bits of byte 9.
    console::Sys().SetByte(9, static_cast<std::uint8_t>(console::Sys().Byte(9) | shell::kLogSwitchBit));
    shell::LogEvent("first", 9999, 41);
    shell::LogEvent("second", 9998, 2);
    std::ifstream in(dir + "VORNEKAS.ERR", std::ios::binary);
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // One header and two entries make 384 bytes. This must be an ASSERT, because the checks below
    // index the vector up to that size.
    ASSERT_EQ(b.size(), 3u * 128);
    EXPECT_EQ(U16(b.data(), 6), 2u);
    EXPECT_EQ(U16(b.data(), 8), 0u);
    for (std::size_t i = 0; i < 128; ++i)
        if (i < 6 || i > 9) {
            EXPECT_EQ(b[i], 0) << i;
        }
    EXPECT_EQ(At(b.data(), 128 + 34, 6),
              "\x05"
              "first");
    EXPECT_EQ(U16(b.data(), 128 + 28), 9999u);
    EXPECT_EQ(At(b.data(), 256 + 34, 7), "\x06second");
    EXPECT_EQ(U16(b.data(), 256 + 28), 9998u);
    EXPECT_EQ(U16(b.data(), 256 + 30), 2u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vc::audit
