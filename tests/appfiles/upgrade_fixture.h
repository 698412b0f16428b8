// A company built at the layout of an older version for the version-step
// tests: its application files with records of known bytes, the company's
// and the master tables files, and the tag of that version.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app_fixture.h"
#include "records/tables.h"

namespace vc::appfiles::test {

// Company files of the fixture (year 1).
inline constexpr std::string_view kAccounts = "@FFPEL1", kItems = "@FFEID1", kAccountMoves = "@FFKPEL1",
                                  kItemMoves = "@FFKEID1", kSalesDocs = "@FFPARP1", kPurchaseDocs = "@FFPARA1",
                                  kBarcodes = "@FFBRCD1", kAltPrices = "@FFAMUP1", kTables = "@FFPIN",
                                  kMasterTables = "FFPIN", kMemory = "@FFMEM1";

class UpgradeFixture : public AppFixture {
public:
    void SetUp() override;
    using AppFixture::Dumps;
    using AppFixture::HostExists;
    using AppFixture::Keys;
    using AppFixture::ReadHostFile;
    using AppFixture::WriteHostFile;

    // The company at the layout of the version tagged: item records of 2,224
    // bytes before 9.65, sales documents of 1,368 before 9.70, barcodes of
    // 32 before 9.04; three records in each file the steps rewrite; both
    // tables files with the tables version tag.
    void MakeCompanyAt(std::string_view tag);

    // The records' bytes as made: record n of a file (1 to 3).
    static std::string Pattern(std::size_t size, int file, int n);
    // Record n of the data file as it is on disk.
    std::string Record(std::string_view spec, int n) const;
    // The same record in a snapshot.
    std::string RecordIn(const std::map<std::string, std::string>& snapshot, std::string_view spec, int n) const;
    std::string Header(std::string_view spec) const;  // the 1,312-byte user area
    void WriteRecord(std::string_view spec, int n, const std::string& bytes) const;

    void PutTable(std::string_view spec, const records::TableRecord& rec);
    bool GetTable(std::string_view spec, int number, records::TableRecord& rec);
    std::string TablesTag(std::string_view spec);
    void SetTablesTag(std::string_view spec, std::string_view tag);
    static records::TableRecord Table(int number, std::string_view data);

    void StampVersion(std::string_view tag);
    std::string StoredVersion();

    // Only the step of this version does its work; the others succeed.
    void OnlyStep(std::string_view version);
    // The opening of the company loop: tables file shared, the application
    // files exclusive, then closed. Gives the opening's result.
    bool OpenCompany(std::string_view keys, int mode = 0);

    // Every file of the base directory and its subdirectories, with its bytes.
    std::map<std::string, std::string> Snapshot() const;
    // The names of the files that differ between two snapshots ("" when none).
    static std::string Differences(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b);
};

}  // namespace vc::appfiles::test
