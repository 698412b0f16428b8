// The company data file and the parameter file of the current company on
// disk: creation, dates that never move back, the name kept in step.
#include <gtest/gtest.h>

#include "console/message_box.h"
#include "console/state.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "core/run_error.h"
#include "dialogs/dates.h"
#include "platform/console_device.h"
#include "shell/company_data.h"
#include "shell/event_log.h"
#include "shell/sh_fixture.h"
#include "shell/shell_startup.h"
#include "shell/shell_state.h"

namespace vc::shell {
namespace {

// Gives each test a built installation, a fixed clock and company 1 as the current company, whose
// files lie in folder 001.
class CompanyFilesTest : public test::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        BuildInstallation();
        // The creation date and time expected below come from this clock.
        SetClock(2015, 3, 16, 10, 30);
        console::Sys().SetCompanyNumber(1);
        // With an empty key script, a box that a test does not expect runs out of keys instead of
        // waiting.
        TypeKeys("");
    }
    std::string DataFile() const { return DataPath("001/CMPEXTRA.DAT"); }
    // Decodes what is on disk now, so the checks do not lean on the copy in Shell().companyData.
    CompanyRecord Stored() const {
        const auto raw = ReadHostFile(DataFile());
        return CompanyDataFromDisk(raw.data(), raw.size());
    }
};

TEST_F(CompanyFilesTest, FirstWriteCreatesTheFileAndLogsIt) {
    SwitchLogOn();
    ReadCompanyData();
    EXPECT_EQ(CompanyNumberOf(Shell().companyData), 0) << "a missing file reads as empty";
    SetCompanyName(Shell().companyData, "ΝΕΑ"_cp);
    WriteCompanyData();
    const auto raw = ReadHostFile(DataFile());
    ASSERT_EQ(raw.size(), kCompanyRecordSize);
    unsigned sum = 0;
    for (auto b : raw) sum += b;
    EXPECT_EQ(sum % 256, kCompanyDataCheck);
    const CompanyRecord d = Stored();
    EXPECT_EQ(CompanyName(d), "ΝΕΑ"_cp.str());
    // The test set only the name; the number was filled in by the write.
    EXPECT_EQ(CompanyNumberOf(d), 1);
    // Years count from 1900, so 115 is 2015. The time is in minutes after midnight: 10:30 is 630.
    EXPECT_EQ(GetU16(d.data(), company::kCreatedDate), dialogs::PackDate(16, 3, 115));
    EXPECT_EQ(GetU16(d.data(), company::kCreatedTime), 10 * 60 + 30);
    const auto log = ReadHostFile(SysPath("VORNEKAS.ERR"));
    // One header record and one entry, so the entry starts at kLogRecordSize.
    ASSERT_EQ(log.size(), 2 * kLogRecordSize);
    EXPECT_EQ(GetI32(log.data() + kLogRecordSize, 30), 45);
    EXPECT_EQ(GetPStr(log.data() + kLogRecordSize, 34, kLogTextLength), "ΔΗΜΙΟΥΡΓΙΑ ΑΡΧΕΙΟΥ : CMPEXTRA.DAT"_cp.view());
}

TEST_F(CompanyFilesTest, WriteKeepsTheLaterDatesAndCutsALongFile) {
    CompanyRecord onDisk{};
    PutU16(onDisk.data(), company::kLastWorkDate, dialogs::PackDate(20, 3, 115));
    PutI16(onDisk.data(), company::kNumber, 1);
    auto raw = CompanyDataToDisk(onDisk);
    std::vector<std::uint8_t> longer(raw.begin(), raw.end());
    // Makes the file longer than a record; the write has to cut it back, not just overwrite its
    // start.
    longer.resize(700, 0x55);
    WriteHostFile(DataFile(), longer.data(), longer.size());

    CompanyRecord& mine = Shell().companyData;
    mine = {};
    PutU16(mine.data(), company::kLastWorkDate, dialogs::PackDate(1, 3, 115));
    PutU16(mine.data(), company::kSecondDate, dialogs::PackDate(2, 3, 115));
    // Each date is settled on its own: the file's 20 March beats the 1 March in memory, while 2
    // March from memory beats the empty field in the file.
    WriteCompanyData();
    EXPECT_EQ(ReadHostFile(DataFile()).size(), kCompanyRecordSize);
    const CompanyRecord d = Stored();
    EXPECT_EQ(GetU16(d.data(), company::kLastWorkDate), dialogs::PackDate(20, 3, 115));
    EXPECT_EQ(GetU16(d.data(), company::kSecondDate), dialogs::PackDate(2, 3, 115));
    EXPECT_EQ(LastWorkingDate(true), dialogs::PackDate(20, 3, 115));
}

TEST_F(CompanyFilesTest, NameIsKeptTheSameInBothFiles) {
    // Renamed in the parameter file: carried into the company data.
    CompanyRecord old{};
    SetCompanyName(old, "ΠΑΛΙΟ"_cp);
    // Puts a name on disk that differs from the one in the parameter file, so that opening the
    // parameters has something to correct.
    WriteCompanyDataFile(root + "\\DATA\\001\\CMPEXTRA.DAT", old);
    OpenCompanyParameters("KVT000");
    EXPECT_EQ(CompanyName(Stored()), "ΑΛΦΑ Α.Ε."_cp.str());

    // No name in the parameter file: it takes the company data's.
    AddCompany("002", "", "ΒΗΤΑ");
    // OpenCompanyParameters works on the current company, so the number has to change before the
    // second call.
    console::Sys().SetCompanyNumber(2);
    OpenCompanyParameters("KVT000");
    CompanyRecord params{};
    ASSERT_TRUE(ReadParameterFile(root + "\\DATA\\002\\KVT000.PGF", params));
    EXPECT_EQ(ParameterCompanyName(params), "ΒΗΤΑ"_cp.str());
}

TEST_F(CompanyFilesTest, MissingParameterFileIsAFatalError) {
    console::Sys().SetCompanyNumber(9);
    // The script captures the screen while the error box is up, then closes the box with Enter.
    TypeKeys("{Dump}{Enter}");
    bool ended = false;
    try {
        OpenCompanyParameters("KVT000");
    } catch (const console::FatalErrorExit&) {
        ended = true;
    } catch (const ProgramExit& e) {
        // Either exception counts as the fatal end, but a ProgramExit only with code 1. With
        // another code, or with no exception, ended stays false.
        ended = e.code() == 1;
    }
    EXPECT_TRUE(ended);
    EXPECT_NE(Dumps().find("KVT000.PGF δεν υπάρχει."), std::string::npos) << Dumps();
}

TEST_F(CompanyFilesTest, WorkstationInformationFileIsMadeWhenMissing) {
    // The workstation number becomes the file's extension: 4 gives USERDATA.004.
    BeWorkstation(4);
    OpenWorkstationInfo();
    EXPECT_EQ(WorkstationInfoSetting(), 1);
    // Closed before the test reads and rewrites the file from outside, then opened again so that
    // the setting has to come from disk.
    CloseWorkstationInfo();
    auto info = ReadHostFile(DataPath("001/USERDATA.004"));
    ASSERT_EQ(info.size(), 1024u);
    EXPECT_EQ(info[0], 1);
    // The setting is the first byte. A value other than the initial 1 shows that an existing file
    // is read and not made anew.
    info[0] = 3;
    WriteHostFile(DataPath("001/USERDATA.004"), info.data(), info.size());
    OpenWorkstationInfo();
    EXPECT_EQ(WorkstationInfoSetting(), 3);
    CloseWorkstationInfo();
}

}  // namespace
}  // namespace vc::shell
