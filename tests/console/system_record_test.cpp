/*
 * Covers the 1024-byte system record: its built-in defaults, loading it from SYSTEM.UIO, upgrading
 * an old layout, saving it, and the start-up that ties these together. The file is looked up in
 * the current directory, so each test works in a temporary one. Saving is suppressed until
 * start-up completes, which keeps a half-prepared record from reaching the disk. The last tests
 * use the record as a source of settings for file specifications and collation.
 */
#include "console_fixture.h"

#include "console/file_spec.h"
#include "console/keys.h"
#include "console/message_box.h"
#include "console/startup.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "platform/files.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vc::console::test {
namespace {

namespace fs = std::filesystem;

// Each test in a directory of its own, made the current one.
class SystemRecordTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // Process id and test name keep parallel runs and different tests from sharing one
        // SYSTEM.UIO.
        dir_ = fs::temp_directory_path() / ("vc_console_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        ConsoleTest::TearDown();
        // The directory has to be left before it is deleted, otherwise the process would be
        // standing in a removed directory.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    static std::vector<std::uint8_t> Pattern(std::size_t n) {
        std::vector<std::uint8_t> v(n);
        // The cast wraps modulo 256, and since 7 is odd the values repeat only after 256 bytes. A
        // shifted or partly copied record therefore shows up in the comparison.
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
        return v;
    }
    static void WriteFile(const std::vector<std::uint8_t>& bytes) {
        std::ofstream("SYSTEM.UIO", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> ReadFile() {
        std::ifstream in("SYSTEM.UIO", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_, old_;
};

TEST_F(SystemRecordTest, BuiltInRecordHasEveryFieldAtItsOffset) {
    const SystemRecord r = SystemRecord::BuiltIn();
    struct Field {
        std::size_t off;
        std::vector<std::uint8_t> bytes;
    };
    // Numbers are stored low byte first: FE FF at offset 0 is the access level -2, and E8 03 at
    // 1002 is 1000. The application code has its length, 8, at offset 993 and its characters after
    // it.
    const Field fields[] = {
        {0, {0xFE, 0xFF}},
        {2, {0, 0}},
        {4, {0, 0}},
        {6, {1, 0}},
        {8, {0, 0}},
        {10, {0}},
        {74, {0}},
        {138, {0}},
        {202, {0x07, 0x07, 0x70, 0x0F, 0xF0, 0, 0, 0, 0, 0}},
        {212, {3, 2, 2, 2, 2, 0, 2, 1, 0, 1}},
        {222, {'G', 'O', 'I', 'Q', 'H', 'P', 'M', 'K', 'R', 'S', ';', '<', '?', '@', 'C', 'D', 0x08, 'A', 0}},
        {251, {0}},
        {252,
         {0x1E, 0x1A, 0x0E, 0x02, 0x0B, 0x16, 0x0C, 0x08, 0x09, 0x04, 0x17, 0x07, 0x05, 0x18, 0x10, 0x03, 0x7F, 0x13,
          0}},
        {281, {0}},
        {282, {'_', 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC2, 0xC1, 0xC3, 0xB4, 0xC5, '[', ']', ',', '.', 0, 1, 2}},
        {553, {0xFF, 0xB1, 1, 0xB0, 1, 0xDB, 0xB1, 0xB0, '.'}},
        {990, {1, 0, 1, 8, 'V', 'o', 'r', 'n', 'e', 'k', 'a', 's'}},
        {1002, {0xE8, 0x03, 0x90, 0x01, 100, 0, 100, 0, 0, 0, 0, 0, 0, 0}},
        {1016, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& f : fields)
        for (std::size_t i = 0; i < f.bytes.size(); ++i)
            EXPECT_EQ(r.bytes[f.off + i], f.bytes[i]) << "offset " << f.off + i;
    EXPECT_EQ(r.AccessLevel(), -2);
    EXPECT_EQ(r.ApplicationCode(), "Vornekas");
}

TEST_F(SystemRecordTest, LoadsWholeAndShortFiles) {
    auto whole = Pattern(1024);
    whole[1002] = 0x10;  // a tone frequency: no upgrade
    WriteFile(whole);
    ASSERT_TRUE(LoadSystemRecord());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), Sys().bytes.begin()));

    // Without this reset, bytes of the first record could pass for the defaults expected in the
    // second half.
    ResetConsoleState();
    WriteFile(Pattern(512));
    ConsoleStartup();
    const auto builtIn = SystemRecord::BuiltIn();
    const auto half = Pattern(512);
    EXPECT_TRUE(std::equal(half.begin(), half.end(), Sys().bytes.begin()));
    // A short file replaces only as many bytes as it has; the rest keep their built-in values.
    EXPECT_TRUE(std::equal(builtIn.bytes.begin() + 512, builtIn.bytes.end(), Sys().bytes.begin() + 512));
}

TEST_F(SystemRecordTest, OldLayoutIsUpgradedInMemoryOnly) {
    auto old = Pattern(1024);
    // A zero word at offset 1002 marks the old layout.
    old[1002] = 0;
    old[1003] = 0;
    WriteFile(old);
    ConsoleStartup();
    const auto builtIn = SystemRecord::BuiltIn();
    for (std::size_t i = 0; i < 1024; ++i) {
        // Two ranges of eight bytes take the built-in values, while everything else in the old
        // record must survive unchanged.
        const bool upgraded = (i >= 554 && i <= 561) || (i >= 1002 && i <= 1009);
        EXPECT_EQ(Sys().bytes[i], upgraded ? builtIn.bytes[i] : old[i]) << i;
    }
    // Start-up itself must leave the file alone, even though the record in memory now differs from
    // it.
    EXPECT_EQ(ReadFile(), old);
    // The next save writes the upgraded record.
    SaveSystemRecord();
    const auto saved = ReadFile();
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), Sys().bytes.begin()));
}

TEST_F(SystemRecordTest, SaveIsSuppressedUntilStartUpEndsAndRetriesASharedFile) {
    WriteFile(Pattern(1024));
    ASSERT_TRUE(LoadSystemRecord());
    Sys().SetCompanyNumber(42);
    SaveSystemRecord();  // still suppressed
    EXPECT_EQ(ReadFile(), Pattern(1024));

    // Start-up normally lifts the suppression; this test loads the record directly and so has to
    // do it by hand.
    SuppressSystemRecordSave(false);
    // Another handle holds the file exclusively for a moment: the save waits.
    platform::FileHandle other = 0;
    ASSERT_EQ(platform::OsOpen(other, "SYSTEM.UIO", platform::kShareExclusive | 2, false), 0);
    // Releases the file after 100 ms from another thread, because the save below blocks this one
    // while it retries.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        platform::OsClose(other);
    });
    SaveSystemRecord();
    release.join();
    const auto saved = ReadFile();
    ASSERT_EQ(saved.size(), 1024u);
    // The company number sits at offset 2 with its low byte first, so 42 appears there directly.
    EXPECT_EQ(saved[2], 42);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), Sys().bytes.begin()));

    // A missing file is not created.
    fs::remove("SYSTEM.UIO");
    SaveSystemRecord();
    EXPECT_FALSE(fs::exists("SYSTEM.UIO"));
}

TEST_F(SystemRecordTest, StartUpAdjustsTheExpressionSeparatorsAndDrawsTheStatusLine) {
    auto rec = SystemRecord::BuiltIn();
    rec.SetByte(sysoff::kDecimalSep, ',');
    rec.SetByte(sysoff::kPalette, 0x1E);
    WriteFile({rec.bytes.begin(), rec.bytes.end()});
    ConsoleStartup();
    // A decimal comma cannot also separate arguments, so start-up switches the separator to a
    // semicolon, and the delimiter list ends in one too. The second half of the test covers the
    // opposite choice.
    EXPECT_EQ(Con().exprArgSeparator, ';');
    EXPECT_EQ(Con().exprDelimiters, "()[]^&\\=<>!$+-*/%~;;");
    EXPECT_EQ(Con().textAttr, 0x1E);
    EXPECT_EQ(dev->Text(1, 24, 13), "Vornekastilon");
    EXPECT_FALSE(Con().saveSuppressed);

    ResetConsoleState();
    WriteFile(Pattern(1024));  // decimal separator of the pattern is not ','
    ConsoleStartup();
    EXPECT_EQ(Con().exprArgSeparator, ',');
}

TEST_F(SystemRecordTest, MissingFileIsAFatalError) {
    std::string screen;
    // Start-up waits for a key while the error is on screen. The reader copies the screen at that
    // moment and then presses Enter, since the text may be gone once the call has ended.
    Con().keys.rawReader = [&] {
        if (dev->PendingEvents() == 0) {
            for (int r = 0; r < 25; ++r) screen += dev->Row(r) + "\n";
            dev->Queue(KeyDown(13, 0x1C, 13, 0));
        }
        ConsoleReader();
    };
    // The lambda returns 0 if start-up comes back normally, so a result of 1 shows that the fatal
    // exit was taken.
    EXPECT_EQ(RunWithFatalExit([] {
                  ConsoleStartup();
                  return 0;
              }),
              1);
    EXPECT_NE(screen.find("ΠΡΟΣΟΧΗ : Το Αρχείο SYSTEM.UIO δεν υπάρχει. "_cp.str()), std::string::npos) << screen;
    // Suppression stays on after the failure, so no later save can write the defaults as if they
    // had been loaded.
    EXPECT_TRUE(Con().saveSuppressed);
    EXPECT_FALSE(fs::exists("SYSTEM.UIO"));
}

TEST_F(SystemRecordTest, FileSpecifications) {
    Sys().SetBaseDirectory("D:\\DATA\\");
    struct Case {
        int company;
        std::string spec, path;
    };
    // A "#" stands for the base directory, and "@" adds the company as a three-digit directory, or
    // nothing for company 0. After "#SUB\" the "@" contributes just 003, without repeating the
    // base.
    const Case cases[] = {
        {7, "@STOCK.DAT", "D:\\DATA\\007\\STOCK.DAT"},
        {0, "@STOCK.DAT", "D:\\DATA\\STOCK.DAT"},
        {7, "#PARAM.DAT", "D:\\DATA\\PARAM.DAT"},
        {7, "D:\\OTHER\\..\\X\\.\\A.DAT", "D:\\X\\A.DAT"},  // only expanded
        {3, "#SUB\\@F.DAT", "D:\\DATA\\SUB\\003\\F.DAT"},
        {0, "E:@F.DAT", "E:\\DATA\\F.DAT"},  // the drive prefix replaces the drive
    };
    for (const auto& c : cases) {
        Sys().SetCompanyNumber(static_cast<std::int16_t>(c.company));
        EXPECT_EQ(ResolveFileSpec(c.spec), c.path) << c.spec;
    }
    // A relative result is expanded against the current directory.
    Sys().SetBaseDirectory("");
    std::string cwd = fs::current_path().string();
    for (char& ch : cwd)
        if (ch == '/') ch = '\\';
    // Results are cut to 80 characters, so the expected path is cut as well in case the temporary
    // directory is a long one.
    EXPECT_EQ(ResolveFileSpec("SYSTEM.UIO"), (cwd + "\\SYSTEM.UIO").substr(0, 80));
    EXPECT_LE(ResolveFileSpec(std::string(200, 'A')).size(), 80u);

    const std::pair<std::string, std::string> names[] = {
        {"@STOCK.DAT", "STOCK.DAT"}, {"C:#DIR\\@F1.DAT", "F1.DAT"}, {"#PARAM.DAT", "PARAM.DAT"}, {"X.IN1", "X.IN1"}};
    for (const auto& [spec, name] : names) EXPECT_EQ(FileSpecName(spec), name) << spec;
    EXPECT_EQ(FileNamePart("C:\\A\\B.DAT"), "B.DAT");
    EXPECT_EQ(DirectoryPart("C:\\A\\B.DAT"), "C:\\A\\");
}

TEST_F(SystemRecordTest, CollationThroughTheRecordsTable) {
    // Fold lower-case Latin letters onto upper case.
    for (int c = 'a'; c <= 'z'; ++c) Sys().SetByte(sysoff::kCollation + c, static_cast<std::uint8_t>(c - 32));
    std::string s = "abcXYZ";
    // The start offset counts from zero: the "a" before it stays in lower case.
    CollateText(s.data(), 1, 3);
    EXPECT_EQ(s, "aBCXYZ");
    // Results are exactly -1, 0 or 1, and a text that is a prefix of the other sorts first. The
    // 0x80 case needs unsigned bytes: as a signed char it would be negative and sort below "z".
    const std::tuple<std::string, std::string, int> cases[] = {
        {"abc", "ABC", 0}, {"ab", "abc", -1}, {"b", "A", 1}, {"\x80", "z", 1}, {"", "", 0}};
    for (const auto& [a, b, r] : cases) EXPECT_EQ(CompareCollated(a, b), r) << a << " " << b;
}

}  // namespace
}  // namespace vc::console::test
