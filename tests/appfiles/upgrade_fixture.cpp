/*
 * Builds a small company on disk in the layout of an older version and reads it back byte by byte.
 * MakeCompanyAt creates the application files, narrows the ones that were smaller at the given
 * tag, fills them with computed bytes and stamps the version. A test then queues keys and runs the
 * opening, which walks the upgrade steps. Snapshots map host paths to file contents, so whole
 * files or single records can be compared before and after. The helpers for tables and versions
 * open and close the file themselves on each call.
 */
#include "upgrade_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "appfiles/company_setup.h"
#include "appfiles/memory.h"
#include "appfiles/opening.h"
#include "appfiles/param_files.h"
#include "appfiles/params_load.h"
#include "appfiles/state.h"
#include "appfiles/upgrade_backup.h"
#include "appfiles/upgrade_chain.h"
#include "appfiles/upgrade_frame.h"
#include "appfiles/upgrade_steps.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "core/bytes.h"
#include "dialogs/dates.h"
#include "records/file_create.h"
#include "records/range.h"
#include "records/records_state.h"
#include "records/uf_index.h"
#include "shell/company_data.h"

namespace vc::appfiles::test {

namespace fs = std::filesystem;

namespace {

struct Made {
    std::string_view spec;
    int indexes;
    int file;  // pattern number
};

constexpr Made kFilled[] = {
    {kAccounts, 1, 1},  {kItems, 0, 2},        {kAccountMoves, 0, 4}, {kItemMoves, 0, 5},
    {kSalesDocs, 0, 7}, {kPurchaseDocs, 0, 9}, {kBarcodes, 0, 38},    {kAltPrices, 0, 40},
};

// A record of 84 bytes is the 4-character key and 80 of data. The capacity of 150 is the number
// the test of a full tables file counts against.
void MakeTablesFile(const std::string& path) {
    records::CreateDataFile(path, 84, 150);
    records::CreateIndexFile(path, 1, 4, 1, 150);
}

}  // namespace

void UpgradeFixture::SetUp() {
    AppFixture::SetUp();
    // Steps are registered through free functions and not in the fixture, so whatever an earlier
    // test registered is reset first.
    ResetUpgradeState();
    records::DefaultStopCallback() = [] { return false; };
    // The year counts from 1900, so 115 is 2015.
    console::Sys().SetWorkDate(dialogs::PackDate(15, 3, 115));
    shell::CompanyRecord kvt000{}, kvt001{};
    FillDefaultSlots(kvt000, kvt001);
    shell::WriteParameterFile(Path("@KVT000.PGF"), kvt000);
    shell::WriteParameterFile(Path("@KVT001.PGF"), kvt001);
}

// The computed bytes run from 1 to 250 and are never 0, so a field that a step clears always
// shows. Byte 0 of item record 1 is 1 + (0 + 62 + 13) % 250 = 76. The sequence repeats every 250
// bytes, so a copy between offsets 250 apart would look like no change.
std::string UpgradeFixture::Pattern(std::size_t size, int file, int n) {
    std::string r(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        r[i] = static_cast<char>(1 + (i * 7 + static_cast<std::size_t>(file * 31 + n * 13)) % 250);
    // Accounts are keyed "01", "02", "03" by their first two characters.
    if (file == 1) {
        r[0] = '0';
        r[1] = static_cast<char>('0' + n);
        // With 50 next, the records begin 0150, 0250 and 0350, and only the first falls in the
        // range 0103 to 0199 that step 9.08 works on.
        r[2] = '5';
        r[3] = '0';
    }
    return r;
}

void UpgradeFixture::MakeCompanyAt(std::string_view tag) {
    CompanySetup setup;
    setup.itemCapacity = 20;
    setup.otherCount = 6;
    Keys("");
    ASSERT_TRUE(CreateCompanyApplicationFiles(setup));
    Params().warehouseCount = 1;
    struct Layout {
        std::string_view spec, before;
        std::uint16_t size;
    };
    // A file is narrowed only when the tag is older than the version that widened it: at 9.65 the
    // items stay as created and the sales documents go to 1368. This comes before the filling,
    // because the pattern is made for the record size found in the open file.
    for (const Layout& l :
         {Layout{kItems, "(V.9.65)", 2224}, Layout{kSalesDocs, "(V.9.70)", 1368}, Layout{kBarcodes, "(V.9.04)", 32}})
        if (CompareVersionTags(tag, l.before) < 0) {
            records::ConvertRecordSize(Path(l.spec), "x", l.size);
            ASSERT_EQ(records::UfStatus(), 0) << l.spec;
        }
    for (const Made& m : kFilled) {
        AppFile f;
        ASSERT_TRUE(OpenAppFile(f, records::OpenMode::kExclusive, Path(m.spec), m.indexes).ok()) << m.spec;
        for (int n = 1; n <= 3; ++n) {
            const std::string r = Pattern(f.Data().RecordSize(), m.file, n);
            std::int32_t at = 0;
            // Only the accounts are listed with an index, so they alone are added by key, the
            // first 16 bytes of the record.
            if (m.indexes) {
                std::string key = r.substr(0, 16);
                records::UfAddKeyed(f.DataH(), f.Data(), f.IndexH(1), f.Index(1), at, r.data(), r.size(), true,
                                    key.data());
            } else {
                records::UfAddRec(f.DataH(), f.Data(), at, r.data(), r.size());
            }
            ASSERT_EQ(records::UfStatus(), 0) << m.spec;
        }
        CloseAppFile(f);
    }
    MakeTablesFile(Path(kTables));
    MakeTablesFile(Path(kMasterTables));
    SetTablesTag(kTables, tag);
    StampVersion(tag);
    // The link parameters file that every opening makes when it is missing.
    std::array<std::uint8_t, kLinkRecordSize> link{};
    platform::FileHandle h = 0;
    // Made now, the file is already in the first snapshot and does not count as new after an
    // opening.
    ReadLinkParameters(h, link.data(), 0, true);
}

std::string UpgradeFixture::Record(std::string_view spec, int n) const { return RecordIn(Snapshot(), spec, n); }

std::string UpgradeFixture::RecordIn(const std::map<std::string, std::string>& snapshot, std::string_view spec,
                                     int n) const {
    // The snapshot is keyed by host path, so the name needs the same mapping to be found.
    const auto it = snapshot.find(fs::path(HostPath(std::string(spec) + ".DAT")).string());
    if (it == snapshot.end()) return {};
    const std::string& file = it->second;
    if (file.size() < 24) return {};
    // The header holds the record size at offset 10 and fills slot 0, so record n starts at n * r:
    // with 2240 bytes, record 2 covers 4480 to 6719. A missing or short file gives an empty
    // string.
    const std::size_t r = GetU16(file.data(), 10);
    if (file.size() < (static_cast<std::size_t>(n) + 1) * r) return {};
    return file.substr(static_cast<std::size_t>(n) * r, r);
}

// The user area starts at byte 32 of record 0. If the record comes back empty, substr throws.
std::string UpgradeFixture::Header(std::string_view spec) const { return Record(spec, 0).substr(32, 1312); }

void UpgradeFixture::WriteRecord(std::string_view spec, int n, const std::string& bytes) const {
    // Opening for both reading and writing keeps the rest of the file. The position comes from the
    // length of the bytes, so they must be one whole record.
    std::fstream f(HostPath(std::string(spec) + ".DAT"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(n) * static_cast<std::streamoff>(bytes.size()));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Data offset d lands at record offset d + 4. Longer data is cut at 80 characters, and shorter
// data stays padded with blanks.
records::TableRecord UpgradeFixture::Table(int number, std::string_view data) {
    records::TableRecord r;
    r.fill(' ');
    const auto key = records::TabCodeKey(number);
    std::copy(key.begin(), key.end(), r.begin());
    std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(data.size(), 80)),
              r.begin() + 4);
    return r;
}

void UpgradeFixture::PutTable(std::string_view spec, const records::TableRecord& rec) {
    records::TablesFile t;
    records::TabOpen(t, Path(spec), records::OpenMode::kExclusive);
    ASSERT_EQ(records::UfStatus(), 0);
    std::int32_t at = 0;
    // The record begins with its key, so the same bytes serve as record and as key.
    records::UfAddKeyed(t.dataHandle, t.data, t.indexHandle, t.index, at, rec.data(), rec.size(), true, rec.data());
    ASSERT_EQ(records::UfStatus(), 0);
    records::TabClose(t);
}

bool UpgradeFixture::GetTable(std::string_view spec, int number, records::TableRecord& rec) {
    records::TablesFile t;
    records::TabOpen(t, Path(spec), records::OpenMode::kShared);
    const bool found = records::TabLookup(t, rec, number);
    records::TabClose(t);
    return found;
}

std::string UpgradeFixture::TablesTag(std::string_view spec) {
    records::TablesFile t;
    records::TabOpen(t, Path(spec), records::OpenMode::kShared);
    const std::string tag = records::TabVersionTag(t);
    records::TabClose(t);
    return tag;
}

void UpgradeFixture::SetTablesTag(std::string_view spec, std::string_view tag) {
    records::TablesFile t;
    records::TabOpen(t, Path(spec), records::OpenMode::kExclusive);
    records::SetTabVersionTag(t, tag);
    records::TabClose(t);
}

void UpgradeFixture::StampVersion(std::string_view tag) {
    AppFile m;
    ASSERT_TRUE(OpenAppFile(m, records::OpenMode::kExclusive, Path(kMemory), 0).ok());
    std::array<std::uint8_t, kMemorySize> rec{};
    // The record is read first so that only the tag in it changes.
    records::UfReadRec(m.DataH(), m.Data(), 1, rec.data(), rec.size(), false);
    SetMemoryVersion(rec.data(), tag);
    records::UfWriteRec(m.DataH(), m.Data(), 1, rec.data(), rec.size(), false);
    CloseAppFile(m);
}

std::string UpgradeFixture::StoredVersion() {
    AppFile m;
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(OpenAppFile(m, records::OpenMode::kShared, Path(kMemory), 0).ok());
    std::array<std::uint8_t, kMemorySize> rec{};
    records::UfReadRec(m.DataH(), m.Data(), 1, rec.data(), rec.size(), false);
    CloseAppFile(m);
    return MemoryVersion(rec.data());
}

void UpgradeFixture::OnlyStep(std::string_view version) {
    // The real steps go in first and the replacements after them; the other way round, every step
    // would do its work. The replacements return true because a failed step would end the walk
    // before the wanted version.
    RegisterUpgradeSteps();
    for (const UpgradeChainEntry& e : UpgradeChain())
        if (e.version != version) RegisterVersionStep(e.version, [](records::OpenMode) { return true; });
}

bool UpgradeFixture::OpenCompany(std::string_view keys, int mode) {
    Keys(keys);
    if (!OpenCompanyTables(records::OpenMode::kShared)) return false;
    const bool ok = OpenApplicationFiles(static_cast<records::OpenMode>(mode));
    // The files are closed after a failed opening too, so the helpers can open them again.
    CloseApplicationFiles();
    return ok;
}

std::map<std::string, std::string> UpgradeFixture::Snapshot() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(hostDir_)) {
        // The screen dumps are output of the test itself and would otherwise count as a changed
        // file.
        if (!e.is_regular_file() || e.path().filename() == "dumps.txt") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        out[e.path().string()] = ss.str();
    }
    return out;
}

std::string UpgradeFixture::Differences(const std::map<std::string, std::string>& a,
                                        const std::map<std::string, std::string>& b) {
    std::string out;
    // The first pass finds lost and changed files, the second those only in b. A renamed file
    // appears as both missing and new.
    for (const auto& [name, bytes] : a) {
        auto it = b.find(name);
        if (it == b.end())
            out += "missing " + name + "\n";
        else if (it->second != bytes)
            out += "changed " + name + "\n";
    }
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) out += "new " + name + "\n";
    return out;
}

}  // namespace vc::appfiles::test
