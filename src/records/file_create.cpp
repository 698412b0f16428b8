// Creating, sizing and deleting record files.
#include "records/file_create.h"

#include <filesystem>
#include <vector>

#include "console/file_spec.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "core/run_error.h"
#include "platform/host_path.h"
#include "records/index_sizing.h"
#include "records/os_error_text.h"
#include "records/uf_file.h"

namespace vc::records {

namespace {

// Free bytes of the path's drive. A path without a drive letter is measured
// on the directory it names; -1 when even that is unknown, and then the
// writes themselves tell whether the file fits.
double FreeBytes(std::string_view path) {
    const double free = platform::OsDiskFree(path);
    if (free >= 0) return free;
    const auto at = path.find_last_of("\\/");
    // The part up to and including the last separator is measured, or "." when there is none.
    // Keeping the separator matters for a file in the root, where "\ORDERS" must give "\" and not
    // an empty name.
    const platform::HostPath dir =
        platform::ResolveHostPath(at == std::string_view::npos ? "." : path.substr(0, at + 1));
    std::error_code ec;
    const auto space = std::filesystem::space(dir.path.empty() ? "." : dir.path, ec);
    return ec ? -1 : static_cast<double>(space.available);
}

std::string Digits(double n) { return std::to_string(static_cast<long long>(n)); }

// Records why nothing was made.
void Failed(std::string text, bool outOfRoom) {
    // An empty text with false resets the state, which both creators do before their first check
    // so that an older failure is not reported again.
    Records().creationFailure = std::move(text);
    Records().creationOutOfRoom = outOfRoom;
}

void FailedIo(std::string_view verb, const std::string& name, std::uint16_t error) {
    const bool room = error == platform::kErrDiskFull || error == platform::kErrWriteShort;
    Failed(std::string(verb) + console::FileNamePart(name) + ": " + OsErrorCause(error), room);
}

bool FitsOnDisk(std::string_view path, double units, double unitSize) {
    const double free = FreeBytes(path);
    // An unknown size passes, and the test divides the free bytes instead of multiplying the
    // units. With 1000000 bytes free and units of 128 the quotient is 7812.5, so 7812 units fit
    // and 7813 do not.
    if (free < 0 || units <= free / unitSize) return true;
    Failed("για το αρχείο "_cp.str() + console::FileNamePart(path) + " χρειάζονται "_cp.str() +
               Digits(units * unitSize) + " bytes, ελεύθερα "_cp.str() + Digits(free),
           true);
    return false;
}

// Writes count blocks of zeros from offset at, one progress step each; 0 or
// the first write's error.
std::uint16_t WriteZeros(UfHandle& h, std::int64_t at, std::int64_t count, std::size_t size) {
    const std::vector<std::uint8_t> zeros(size, 0);
    for (std::int64_t i = 0; i < count; ++i) {
        Records().ui.progressStep(1);
        if (const std::uint16_t e = IoWrite(h, zeros.data(), at + i * static_cast<std::int64_t>(size), size)) return e;
    }
    return 0;
}

// Closes and, unless everything worked (error 0), deletes the file being
// created; true when it was made.
bool FinishCreated(UfHandle& h, const std::string& name, std::uint16_t error) {
    // The close happens whatever came before, and its error is taken only when there was none yet,
    // so the first cause is the one reported. The delete comes after it, once the handle is no
    // longer held.
    if (const std::uint16_t e = platform::OsClose(h); error == 0) error = e;
    if (error != 0) {
        platform::OsDelete(name);
        FailedIo("δεν γράφεται το αρχείο "_cp.str(), name, error);
    }
    Records().ui.messageClear();
    return error == 0;
}

}  // namespace

std::string CreationFailureText() {
    const RecordsState& r = Records();
    if (r.creationFailure.empty() || r.creationOutOfRoom)
        return "Δεν υπάρχει χώρος στον δίσκο"_cp.str() + (r.creationFailure.empty() ? "" : "|" + r.creationFailure);
    return "Δεν δημιουργήθηκε το αρχείο:|"_cp.str() + r.creationFailure;
}

double FreeDiskBytes(std::string_view path) { return FreeBytes(path); }

double FileSetSpace(const FileDefinition& def, std::int32_t n) {
    if (n <= 0) return 0;
    // One unit more than n, because the header takes the place of record 0: 1000 records of 128
    // bytes take 1001 * 128 = 128128 bytes. Each index likewise adds one page for its block 0.
    double bytes = (static_cast<double>(n) + 1) * def.recordSize;
    for (int i = 0; i < def.indexCount && i < 8; ++i) {
        const IndexSize s = SizeIndex(def.keyLength[i], n, def.keyKinds[i]);
        bytes += (static_cast<double>(s.pages) + 1) * kPageSize;
    }
    return bytes;
}

UfResult CreateDataFile(std::string_view path, std::uint16_t recordSize, std::int32_t count) {
    // The failure status is set first, so each early return below leaves it standing; Ok replaces
    // it only after the file has been closed without error.
    UfSetStatus(UfResult(kUfFileFull));
    Failed({}, false);
    if (count < 1) return UfResult(kUfFileFull);
    // The product is widened to 64 bits before it is compared. At 128 bytes a record, 16777151
    // records pass, while 16777152 come to 2147475456 bytes, one over the limit.
    if (static_cast<std::int64_t>(count) * recordSize > kMaxDataBytes) {
        Failed("το αρχείο "_cp.str() + console::FileNamePart(UfFileName(path, kDataPart)) + " δεν χωρά "_cp.str() +
                   std::to_string(count) + " εγγραφές των "_cp.str() + std::to_string(recordSize) +
                   " bytes (έως "_cp.str() + std::to_string(kMaxDataBytes) + " bytes)",
               false);
        return UfResult(kUfFileFull);
    }
    // The header is written into the first record's space, so a record must be at least as long as
    // its 24 bytes, or the header would run into the next one.
    if (recordSize < 24) RunError(kRunErrorRecordTooShort);
    std::uint8_t header[kHeaderSize] = {};
    PutU16(header, 8, kFormatBits);
    PutI32(header, 4, count);
    PutU16(header, 10, recordSize);
    const std::string name = UfFileName(path, kDataPart);
    const std::string text = "Δημιουργία Αρχείου : "_cp.str() + console::FileNamePart(name);
    RecordUi& ui = Records().ui;
    ui.logEvent(text, 9998, 1);
    if (!FitsOnDisk(name, static_cast<double>(count) + 1, recordSize)) return UfResult(kUfFileFull);
    UfHandle h = 0;
    if (const std::uint16_t e = platform::OsOpen(
            h, name, static_cast<std::uint16_t>((SharedOpenMode() + 2) | platform::kOpenNoFollow), true)) {
        FailedIo("δεν δημιουργείται το αρχείο "_cp.str(), name, e);
        return UfResult(kUfFileFull);
    }
    ui.progressStart(text, count + 1);
    std::uint16_t e = WriteZeros(h, 0, static_cast<std::int64_t>(count) + 1, recordSize);
    // The header goes in after all the zeros, so a file left behind by a program stopped midway
    // still begins with zeros and gives no record count.
    if (e == 0) e = IoWrite(h, header, 0, kHeaderSize);
    if (!FinishCreated(h, name, e)) return UfResult(kUfFileFull);
    UfSetStatus(UfResult::Ok());
    if (LockAreaPassesSuite(count, recordSize, true)) UfLockAreaNotice(console::FileNamePart(name));
    return UfResult::Ok();
}

UfResult CreateIndexFile(std::string_view path, int index, int keyLength, int keyKinds, std::int32_t count) {
    UfSetStatus(UfResult(kUfIndexFull));
    Failed({}, false);
    if (index == 0 || count <= 0) return UfResult(kUfIndexFull);
    const IndexSize s = SizeIndex(keyLength, count, keyKinds);
    if (s.pages == 0) {
        Failed("το ευρετήριο "_cp.str() + console::FileNamePart(UfFileName(path, index)) +
                   " δεν γίνεται με κλειδιά των "_cp.str() + std::to_string(keyLength) + " bytes"_cp.str(),
               false);
        return UfResult(kUfIndexFull);
    }
    IndexPage block0;
    // Pages in use start at the height, one page for each level, while offset 4 holds the full
    // number of pages the file is given.
    PutI32(block0.b, 0, s.height);
    PutI32(block0.b, 4, s.pages);
    PutU16(block0.b, 8, kFormatBits);
    block0.b[10] = static_cast<std::uint8_t>(keyLength);
    block0.b[11] = static_cast<std::uint8_t>(s.maxEntries);
    block0.b[12] = static_cast<std::uint8_t>(s.height);
    block0.b[13] = static_cast<std::uint8_t>(keyKinds);
    const std::string name = UfFileName(path, index);
    const std::string text = "Δημιουργία Index : "_cp.str() + console::FileNamePart(name);
    RecordUi& ui = Records().ui;
    ui.logEvent(text, 9998, 2);
    if (!FitsOnDisk(name, static_cast<double>(s.pages) + 1, kPageSize)) return UfResult(kUfIndexFull);
    UfHandle h = 0;
    if (const std::uint16_t e = platform::OsOpen(
            h, name, static_cast<std::uint16_t>((SharedOpenMode() + 2) | platform::kOpenNoFollow), true)) {
        FailedIo("δεν δημιουργείται το αρχείο "_cp.str(), name, e);
        return UfResult(kUfIndexFull);
    }
    ui.progressStart(text, s.pages + 1);
    std::uint16_t e = IoWrite(h, block0.b, 0, kPageSize);
    // Lays down an empty tree as a chain of one page a level. With height 3, page 1 is the root
    // and points to 2, page 2 points to 3, and page 3 is a leaf with no entry.
    for (int i = 1; e == 0 && i <= s.height; ++i) {
        IndexPage p;
        p.SetOwn(i);
        p.SetLevel(i);
        if (i < s.height) {
            p.SetCount(1);
            p.SetPtr(1, keyLength, i + 1);
        }
        e = IoWrite(h, p.b, static_cast<std::int64_t>(i) * kPageSize, kPageSize);
    }
    // The unused pages follow the chain. With 100 pages and height 3 these are pages 4 to 100, 97
    // blocks, and block 0 brings the file to 101 blocks.
    if (e == 0) e = WriteZeros(h, static_cast<std::int64_t>(s.height + 1) * kPageSize, s.pages - s.height, kPageSize);
    if (!FinishCreated(h, name, e)) return UfResult(kUfIndexFull);
    UfSetStatus(UfResult::Ok());
    // The key length goes in the low byte and the entries per page in the high byte, the values of
    // header bytes 10 and 11: 20 and 40 give 10260.
    if (LockAreaPassesSuite(s.pages, static_cast<std::uint16_t>(keyLength + 256 * s.maxEntries), false))
        UfLockAreaNotice(console::FileNamePart(name));
    return UfResult::Ok();
}

bool CreateFileSet(const FileDefinition& def, std::int32_t& count) {
    RecordUi& ui = Records().ui;
    if (platform::OsExists(UfFileName(def.path, kDataPart))) {
        ui.message(0, "Το "_cp.str() + def.title + " υπάρχει ήδη"_cp.str(), true);
        return false;
    }
    // Kept now because count is overwritten by the answer, and the confirmation below is asked
    // only when the number came from the user.
    const bool ask = count <= 0;
    // 8192 bytes are held back from what the window is given and the loop allows: 1000000 free
    // count as 991808. An unknown -1 stays negative, which turns the space test off.
    const double free = FreeBytes(def.path) - 8192;
    ui.createWindowOpen(ask, free);
    if (ask) {
        const std::int32_t max = count == 0 ? kMaxAskedRecords : -count;
        double space = 0;
        // Asks again while the set would take all the free space or more. An answer of 0 or below
        // leaves the loop as 0, and nothing is created.
        do {
            count = ui.askRecordCount(max);
            if (count < 0) count = 0;
            space = FileSetSpace(def, count);
            ui.showSpaceNeeded(space);
        } while (count != 0 && free >= 0 && space >= free);
    }
    bool result = false;
    if (count > 0 && (!ask || ui.confirm("Δημιουργία Αρχείου ("_cp.str() + def.title + ") - Επιβεβαίωση"_cp.str()))) {
        ui.progressStart("Δημιουργία Αρχείου"_cp, 0);
        UfResult made = CreateDataFile(def.path, def.recordSize, count);
        if (def.indexCount > 0 && made.ok()) ui.progressStart("Δημιουργία Index..."_cp, 0);
        for (int i = 1; i <= def.indexCount && i <= 8 && made.ok(); ++i)
            made = CreateIndexFile(def.path, i, def.keyLength[i - 1], def.keyKinds[i - 1], count);
        if (!made.ok()) {
            ui.alarmSound();
            ui.warning(CreationFailureText());
            // A set is kept whole or not at all: part 0, the data file, goes together with the
            // indexes, including those that were completed.
            for (int i = 0; i <= def.indexCount; ++i) DeleteFilePart(def.path, i);
        } else {
            result = true;
        }
    }
    ui.createWindowClose();
    ui.messageClear();
    if (!result) ui.resetIndicators();
    return result;
}

bool DeleteFileSet(const FileDefinition& def, bool noConfirmation) {
    RecordUi& ui = Records().ui;
    UfHandle h = 0;
    UfDescriptor d;
    // The exclusive open tests that the file is there and can be had alone. It is closed again at
    // once, so the file is not held while the question waits for an answer, nor when the deletion
    // starts.
    if (const UfResult s = UfOpen(h, d, OpenMode::kExclusive, def.path, kDataPart); !s.ok()) {
        if (s.Is(kUfUnavailable)) ui.message(3, "", false);
        if (s.Is(kUfMissing)) ui.message(1, "", false);
        return false;
    }
    UfClose(h, d);
    if (!noConfirmation && !ui.confirm("Διαγραφή Αρχείου ("_cp.str() + def.title + ") - Επιβεβαίωση"_cp.str()))
        return false;
    ui.logEvent("Διαγραφή Αρχείου : "_cp.str() + console::FileNamePart(def.path), 9998, 10);
    for (int i = 0; i <= def.indexCount; ++i) DeleteFilePart(def.path, i);
    return true;
}

std::uint16_t DeleteFilePart(std::string_view path, int index) { return platform::OsDelete(UfFileName(path, index)); }

}  // namespace vc::records
