/*
 * Builds the world in which a conversion test runs and takes it down again. SetUp resets the
 * program's shared states, makes a temporary directory, installs a headless console, then creates
 * the tables and item files and leaves them open in the shared appfiles state. The item helpers
 * reach the file through that state, so they work between SetUp and TearDown. Screens travel
 * through a dump file: Keys names a new one for the console it installs, and Dumps and Row read it
 * back.
 */
#include "conversion/conv_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "appfiles/state.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "conversion/conversion_state.h"
#include "core/core_state.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "dialogs/state.h"
#include "platform/headless_console.h"
#include "platform/key_script.h"
#include "platform/platform_state.h"
#include "platform/tty_dump_sink.h"
#include "records/file_create.h"
#include "records/range.h"
#include "records/records_state.h"
#include "records/tables.h"
#include "records/uf_index.h"
#include "shell/shell_state.h"

namespace vc::conversion::test {

namespace {

// The four key bytes come first and the text starts at byte 4, cut at 60 characters. For "VAT 7"
// bytes 4 to 8 hold the text and the rest stays blank.
records::TableRecord Table(int number, std::string_view line) {
    records::TableRecord r{};
    r.fill(' ');
    const auto key = records::TabCodeKey(number);
    std::memcpy(r.data(), key.data(), 4);
    std::memcpy(r.data() + 4, line.data(), std::min<std::size_t>(line.size(), 60));
    return r;
}

// A group definition whose main field is the text of the first 20 columns.
records::TableRecord Definition(int group) {
    records::TableRecord r = Table(group, "");
    // Bytes 44 to 83 are all overwritten here, because a blank left over from Table would count as
    // the number 32.
    r[44] = 3;
    r[45] = 0;
    r[46] = 20;
    r[47] = 0;
    std::memset(r.data() + 48, 0, 36);
    return r;
}

void AddTable(records::TablesFile& t, const records::TableRecord& r) {
    std::int32_t n = 0;
    // The record begins with its own key, so the same pointer serves as record and as key.
    records::UfAddKeyed(t.dataHandle, t.data, t.indexHandle, t.index, n, r.data(), r.size(), true, r.data());
    ASSERT_EQ(records::UfStatus(), 0);
}

}  // namespace

// Blanks are filled in before collation, which runs over all 12 bytes; a longer text is cut. "B"
// becomes B and eleven blanks, then the collated form.
std::array<std::uint8_t, 12> Key(std::string_view text) {
    std::array<std::uint8_t, 12> k;
    k.fill(' ');
    std::memcpy(k.data(), text.data(), std::min<std::size_t>(text.size(), 12));
    console::CollateText(reinterpret_cast<char*>(k.data()), 0, 12);
    return k;
}

void ConvFixture::SetUp() {
    ResetCore();
    platform::ResetPlatform();
    console::ResetConsoleState();
    dialogs::ResetDialogsState();
    records::ResetRecords();
    shell::ResetShell();
    appfiles::ResetAppFiles();
    ResetConversion();
    ::unsetenv("TASK");
    StartupEnvironment();
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/vc_conversion_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    Conversion().itemFileBase = dir_ + "/ITEMS";  // the journals beside it
    // Needs dir_, from which the path of the dump file is made.
    Keys("");
    records::DefaultStopCallback() = [] { return false; };

    auto& tables = appfiles::Files().tables;
    records::CreateDataFile(dir_ + "/TAB", records::kTableRecordSize, 100);
    records::CreateIndexFile(dir_ + "/TAB", 1, records::kTableKeyLength, 1, 100);
    records::TabOpen(tables, dir_ + "/TAB", records::OpenMode::kShared);
    ASSERT_EQ(records::UfStatus(), 0);
    // A table number is the group times 100 plus the category: group 1 covers 101 to 109, group 25
    // covers 2501 to 2503.
    AddTable(tables, Definition(1));
    AddTable(tables, Definition(25));
    auto& rate = appfiles::Params().vatRate;
    // Indexed by category, so 7 has 23 and 9 has 36, the rates the dialog tests look for on the
    // screen. Entries 0 and 8 are not used.
    const double rates[10] = {0, 6.5, 13, 24, 4, 9, 17, 23, 0, 36};
    for (int c = 1; c <= 9; ++c) {
        // The gap lets a test type a category that has no table.
        if (c == 8) continue;
        char name[24];
        std::snprintf(name, sizeof name, "VAT %d", c);
        AddTable(tables, Table(100 + c, name));
        rate[static_cast<std::size_t>(c)] = rates[c];
    }
    for (int n = 1; n <= 3; ++n) AddTable(tables, Table(2500 + n, "CATEGORY " + std::to_string(n)));

    auto& items = appfiles::Files().items;
    records::CreateDataFile(dir_ + "/ITEMS", appfiles::kItemRecordSize, 50);
    // This opens the data file alone. A suite that needs an item index creates and opens it after
    // this SetUp.
    records::UfOpen(items.DataH(), items.Data(), records::OpenMode::kExclusive, dir_ + "/ITEMS", 0);
    ASSERT_EQ(records::UfStatus(), 0);
}

void ConvFixture::TearDown() {
    auto& items = appfiles::Files().items;
    // GoogleTest runs TearDown even when an assertion ended SetUp early, so the item file may not
    // be open yet.
    if (items.Data().open) records::UfClose(items.DataH(), items.Data());
    records::TabClose(appfiles::Files().tables);
    // The console goes before the directory does, since an outgoing console still writes its exit
    // screen into the dump file there.
    platform::ResetPlatform();
    console::ResetConsoleState();
    std::error_code ec;
    // Setting KEEP to any value leaves the files for inspection. With the error code a failed
    // removal does not throw.
    if (!::getenv("KEEP")) std::filesystem::remove_all(dir_, ec);
}

void ConvFixture::Keys(std::string_view script) {
    // A file of its own for each console: the one replaced writes its exit
    // screen into the old one.
    dumpsPath_ = dir_ + "/dumps" + std::to_string(++consoles_) + ".txt";
    const std::string& dumps = dumpsPath_;
    // Creates the file empty at once, so Dumps can open it even when the script dumps nothing.
    std::ofstream(dumps, std::ios::trunc);
    platform::SetConsole(std::make_unique<platform::HeadlessConsole>(platform::ParseKeyScript(script),
                                                                     platform::DumpSink::ToFile(dumps)));
}

// A screen counts once its "----" line has been read; lines after the last separator are dropped.
std::vector<std::string> ConvFixture::Dumps() const {
    std::ifstream in(dumpsPath_);
    std::vector<std::string> out;
    std::string line, screen;
    while (std::getline(in, line)) {
        if (line == "----") {
            out.push_back(screen);
            screen.clear();
        } else {
            screen += line + "\n";
        }
    }
    return out;
}

// Rows count from 0, so row 24 is the last of 25. A row beyond the end of a dump gives an empty
// string.
std::string ConvFixture::Row(const std::string& dump, int row) {
    std::istringstream in(dump);
    std::string line;
    for (int r = 0; r <= row && std::getline(in, line); ++r) {
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// Record numbers come back in the order of the list, so a test can match them by position. No
// index key is written.
std::vector<std::int32_t> ConvFixture::AddItems(const std::vector<Item>& list) {
    auto& items = appfiles::Files().items;
    std::vector<std::int32_t> numbers;
    for (const Item& it : list) {
        appfiles::ItemRecord rec;
        rec.bytes.fill(0x5A);  // bytes the pass must carry unchanged
        rec.SetWarehouse(1);
        rec.SetCode(it.code);
        rec.SetCategory(it.category);
        rec.SetVatCategory(it.vat);
        std::int32_t n = 0;
        records::UfAddRec(items.DataH(), items.Data(), n, rec.data(), rec.bytes.size());
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value, which this
        // function cannot do.
        EXPECT_EQ(records::UfStatus(), 0);
        numbers.push_back(n);
    }
    records::UfFlush(items.DataH(), items.Data());
    return numbers;
}

// Removes the data record alone; an index key that points to it stays.
void ConvFixture::FreeSlot(std::int32_t n) {
    auto& items = appfiles::Files().items;
    records::UfDeleteRec(items.DataH(), items.Data(), n);
    records::UfFlush(items.DataH(), items.Data());
}

std::uint8_t ConvFixture::VatOf(std::int32_t n) {
    auto& items = appfiles::Files().items;
    appfiles::ItemRecord rec;
    records::UfReadRec(items.DataH(), items.Data(), n, rec.data(), rec.bytes.size(), false);
    EXPECT_EQ(records::UfStatus(), 0);
    return rec.VatCategory();
}

std::string ConvFixture::ItemFileBytes() const {
    auto& items = appfiles::Files().items;
    // The file is read below through a separate stream, which would miss changes still held in the
    // buffers.
    records::UfFlush(items.DataH(), items.Data());
    std::ifstream in(dir_ + "/ITEMS.DAT", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Resets the whole selection but not the mapping pair. A test that wants a narrower range must set
// it after this call.
void ConvFixture::SelectAll(std::initializer_list<int> categories) {
    auto& c = Conversion();
    c.itemCodeFrom.fill(0);
    c.itemCodeTo.fill(0xFF);
    c.itemCodeMask.fill('*');
    c.itemCategorySet.Clear();
    for (int n : categories) c.itemCategorySet.Add(static_cast<std::uint8_t>(n));
}

}  // namespace vc::conversion::test
