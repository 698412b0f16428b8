// Reading and writing the current company's data file and parameter file.
#include <algorithm>

#include "console/file_spec.h"
#include "console/message_box.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "dialogs/dates.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/company_data.h"
#include "shell/event_log.h"
#include "shell/shell_files.h"
#include "shell/shell_state.h"

namespace vc::shell {

using platform::FileHandle;

namespace {
std::string ParameterSpec(std::string_view definitionName) {
    std::string spec(1, '@');
    return spec.append(definitionName).append(".PGF");
}

// The access includes reading because WriteCompanyData reads the stored record through the handle
// it then writes with.
std::uint16_t OpenExclusiveRetrying(FileHandle& h, std::string_view path) {
    return OpenRetryingShared(h, path, ExclusiveOpenMode() + platform::kAccessReadWrite);
}

// Writes the record at the start of the open file and cuts the file there.
std::uint16_t WriteRecordAndCut(FileHandle& h, const CompanyRecord& disk) {
    std::uint16_t done = 0;
    std::uint16_t err = platform::OsWrite(h, disk.data(), 0, done, kCompanyRecordSize);
    std::uint32_t size = 0;
    // A longer file is cut only once the record is written, so a failed write leaves the old tail
    // in place.
    if (err == 0 && platform::OsSize(h, size) == 0 && size > kCompanyRecordSize)
        err = platform::OsTruncate(h, kCompanyRecordSize);
    return err;
}

// Runs only for a data file just created. The time is held as minutes since midnight, so 14:35
// becomes 14 * 60 + 35 = 875.
void StampCreation(CompanyRecord& d) {
    const auto now = platform::LocalNow();
    PutI16(d.data(), company::kNumber, console::Sys().CompanyNumber());
    PutU16(d.data(), company::kCreatedDate, dialogs::Today().date);
    PutU16(d.data(), company::kCreatedTime, static_cast<std::uint16_t>(now.hour * 60 + now.minute));
}

// Puts the parameter record in memory back into its file; if the open fails, the change stays in
// memory alone. Unlike WriteRecordAndCut it leaves bytes past the record as they are.
void WriteParameterRecord(std::string_view definitionName) {
    FileHandle h = 0;
    if (OpenExclusiveRetrying(h, console::ResolveFileSpec(ParameterSpec(definitionName))) != 0) return;
    const CompanyRecord disk = ParametersToDisk(Shell().parameters);
    std::uint16_t done = 0;
    platform::OsWrite(h, disk.data(), 0, done, kCompanyRecordSize);
    platform::OsClose(h);
}
}  // namespace

bool ReadCompanyDataFile(std::string_view path, CompanyRecord& out) {
    out.fill(0);
    FileHandle h = 0;
    if (OpenRetryingShared(h, path, SharedOpenMode()) != 0) return false;
    const auto raw = ReadUpTo(h, kCompanyRecordSize);
    platform::OsClose(h);
    out = CompanyDataFromDisk(raw.data(), raw.size());
    return true;
}

bool ReadParameterFile(std::string_view path, CompanyRecord& out, std::string* fault) {
    out.fill(0);
    FileHandle h = 0;
    if (platform::OsOpen(h, path, SharedOpenMode(), false) != 0) return false;
    const auto raw = ReadUpTo(h, kCompanyRecordSize);
    platform::OsClose(h);
    out = ParametersFromDisk(raw.data(), raw.size());
    // Judged on the bytes as read, because only raw.size() still shows a short file; out has its
    // full size either way.
    if (fault) *fault = ParameterRecordFault(raw.data(), raw.size());
    return true;
}

void ReadCompanyData() {
    CompanyRecord& d = Shell().companyData;
    d.fill(0);
    const std::string path = console::ResolveFileSpec(kCompanyDataSpec);
    if (!platform::OsExists(path)) return;
    // An existing file that won't open is marked with company number -1, while a missing file
    // leaves 0. WriteCompanyData fills in only a 0.
    if (!ReadCompanyDataFile(path, d)) PutI16(d.data(), company::kNumber, -1);
}

// Merges the record in memory with the stored one and writes the result. The file stays open
// exclusively from the read to the write, so that another workstation can't change the dates in
// between. The later dates, the stamps and the number go into Shell().companyData itself, not just
// into the copy for the disk.
void WriteCompanyData() {
    if (!Shell().taxBookRules) return;
    CompanyRecord& d = Shell().companyData;
    const std::string path = console::ResolveFileSpec(kCompanyDataSpec);
    FileHandle h = 0;
    // Stays all zero for a new file, so KeepLaterDates then keeps the dates already in memory.
    CompanyRecord stored{};
    if (platform::OsExists(path)) {
        if (OpenExclusiveRetrying(h, path) != 0) return;
        const auto raw = ReadUpTo(h, kCompanyRecordSize);
        stored = CompanyDataFromDisk(raw.data(), raw.size());
    } else {
        if (platform::OsOpen(h, path, ExclusiveOpenMode() + platform::kAccessReadWrite, true) != 0) return;
        LogEvent("ΔΗΜΙΟΥΡΓΙΑ ΑΡΧΕΙΟΥ : CMPEXTRA.DAT"_cp, 9999, 45);
        StampCreation(d);
    }
    KeepLaterDates(d, stored);
    const dialogs::PackedDate created = GetU16(d.data(), company::kCreatedDate);
    if (!dialogs::IsValidDate(dialogs::DateDay(created), dialogs::DateMonth(created),
                              dialogs::DateYear(created) + 1900))
        PutU16(d.data(), company::kCreatedDate, dialogs::Today().date);
    if (CompanyNumberOf(d) == 0) PutI16(d.data(), company::kNumber, console::Sys().CompanyNumber());
    WriteRecordAndCut(h, CompanyDataToDisk(d));
    platform::OsClose(h);
}

// Reads both files and settles on one company name. With A in the parameters and B in the company
// data, A replaces B; with the parameters empty and B in the data, B is copied to the parameters.
void OpenCompanyParameters(std::string_view definitionName) {
    auto& s = Shell();
    const std::string path = console::ResolveFileSpec(ParameterSpec(definitionName));
    std::string fault;
    if (!ReadParameterFile(path, s.parameters, &fault))
        console::FatalError("Το Αρχείο "_cp.str() + path + " δεν υπάρχει."_cp.str(), 0);
    // Nothing read from a damaged file is shown or carried into the company
    // data: the names would be bytes of the damage.
    if (!fault.empty()) {
        s.parameters.fill(0);
        console::FatalError("Το Αρχείο "_cp.str() + path + " είναι κατεστραμμένο"_cp.str(), 0);
    }

    const std::string paramName = ParameterCompanyName(s.parameters);
    console::StatusLine(console::kStatusFirstText, paramName.empty() ? CompanyName(s.companyData) : paramName, 0);
    ReadCompanyData();
    const std::string dataName = CompanyName(s.companyData);
    if (!paramName.empty() && paramName != dataName) {
        SetCompanyName(s.companyData, paramName);
        // With taxBookRules off this returns at once, and the new name is held in memory only.
        WriteCompanyData();
    } else if (paramName.empty() && !dataName.empty() && CompanyNameReadable(s.companyData)) {
        SetParameterCompanyName(s.parameters, dataName);
        WriteParameterRecord(definitionName);
    }
}

// The packed dates are compared as plain numbers. A missing data file leaves 0, so the console's
// working date wins. Without readFirst the record already in memory counts.
std::uint16_t LastWorkingDate(bool readFirst) {
    if (readFirst) ReadCompanyData();
    return std::max(console::Sys().WorkDate(), GetU16(Shell().companyData.data(), company::kLastWorkDate));
}

// Writes the record as given: unlike WriteCompanyData it merges no dates and stamps nothing.
int WriteCompanyDataFile(std::string_view path, const CompanyRecord& data) {
    const CompanyRecord disk = CompanyDataToDisk(data);
    return WriteWholeFile(path, disk.data(), disk.size());
}

int WriteParameterFile(std::string_view path, const CompanyRecord& params) {
    const CompanyRecord disk = ParametersToDisk(params);
    return WriteWholeFile(path, disk.data(), disk.size());
}

}  // namespace vc::shell
