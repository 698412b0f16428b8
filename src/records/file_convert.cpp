// Conversion of a data file to a new record size. The file is copied to a
// backup before it is touched; a conversion that fails puts the copy back.
// One that is cut short (the program killed, the machine stopped) leaves the
// copy beside the file; the next conversion of that file puts it back first
// and starts again from the file as it was. The copy is written under a
// name of its own and renamed only once it is whole, so a copy that was
// still being written is never taken for one.
#include <algorithm>
#include <string>
#include <vector>

#include "console/file_spec.h"
#include "core/cp737.h"
#include "core/labels.h"
#include "records/file_create.h"
#include "records/index_sizing.h"
#include "records/uf_file.h"

namespace vc::records {

namespace {

constexpr std::size_t kCopyChunk = 0x7E00;

// Copies the first length bytes from one open file to another.
bool CopyBytes(UfHandle& from, UfHandle& to, std::int64_t length) {
    std::vector<std::uint8_t> buf(kCopyChunk);
    for (std::int64_t at = 0; at < length;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kCopyChunk, length - at));
        if (IoRead(from, buf.data(), at, n) != 0 || IoWrite(to, buf.data(), at, n) != 0) return false;
        at += static_cast<std::int64_t>(n);
    }
    return true;
}

struct Conversion {
    std::string path, title, dataName, backupName;
    std::uint16_t newSize;
    UfHandle h = 0;
    platform::FileOffset oldLength = 0;
    bool backupMade = false;
    bool restored = false;
    std::int16_t code = 0;  // what the conversion ended with

    [[noreturn]] void Exit(std::int16_t why) {
        code = why;
        UfSetStatus(UfResult(why));
        RaiseLabel("xadjust");
    }

    // A complete copy of the file under the backup name: written to a file
    // of its own first and renamed once it is whole.
    void MakeBackup() {
        const std::string temp = ConversionCopyName(path);
        UfHandle b = 0;
        if (platform::OsCreateNew(b, temp, 2) != 0) Exit(23);  // never through a link left at its name
        const bool ok = CopyBytes(h, b, oldLength);
        platform::OsClose(b);
        if (!ok || platform::OsRename(temp, backupName) != 0) {
            platform::OsDelete(temp);
            Exit(23);
        }
        backupMade = true;
    }

    // A backup left by a conversion that was cut short. The record size in
    // the header is the last thing a conversion writes: while it is still
    // the backup's, the file may be partly rewritten and the backup (the
    // file as it was) goes back; once it differs the conversion had ended
    // and only its backup was left to delete. A backup that is not a data
    // file of this file's capacity is left alone and stops the conversion.
    void RecoverInterrupted() {
        platform::OsDelete(ConversionCopyName(path));  // a copy never completed
        if (!platform::OsExists(backupName)) return;
        UfHandle b = 0;
        if (platform::OsOpen(b, backupName, 0, false) != 0) Exit(80);
        std::uint8_t saved[kHeaderSize], now[kHeaderSize];
        platform::FileOffset savedLength = 0;
        const bool readable = platform::OsSize(b, savedLength) == 0 && savedLength >= kHeaderSize &&
                              IoRead(b, saved, 0, kHeaderSize) == 0 && IoRead(h, now, 0, kHeaderSize) == 0;
        if (!readable || GetU16(saved, 10) < kHeaderSize || GetI32(saved, 4) != GetI32(now, 4)) {
            platform::OsClose(b);
            Exit(80);
        }
        bool ok = true;
        if (GetU16(saved, 10) == GetU16(now, 10))
            ok = CopyBytes(b, h, savedLength) && platform::OsTruncate(h, savedLength) == 0;
        platform::OsClose(b);
        if (!ok || platform::OsDelete(backupName) != 0) Exit(80);
    }

    void RestoreBackup() {
        UfHandle b = 0;
        if (platform::OsOpen(b, backupName, 0, false) != 0) return;
        const bool ok = CopyBytes(b, h, oldLength) && platform::OsTruncate(h, oldLength) == 0;
        platform::OsClose(b);
        if (ok) {
            restored = true;
            platform::OsDelete(backupName);
        }
    }

    void Run() {
        if (platform::OsOpenGuarded(h, dataName) != 0) {
            Records().ui.message(3, title, true);
            Exit(2);
        }
        if (newSize < 24) Exit(245);
        RecoverInterrupted();
        std::uint8_t header[kHeaderSize];
        if (IoRead(h, header, 0, kHeaderSize) != 0) Exit(23);
        const std::uint16_t r = GetU16(header, 10);
        const std::int32_t capacity = GetI32(header, 4);
        const std::int32_t count = GetI32(header, 0);
        if (newSize == r) Exit(0);
        if (r < kHeaderSize || capacity < 0 || count < 0 || count > capacity) Exit(23);
        const std::int64_t newLength = static_cast<std::int64_t>(newSize) * (static_cast<std::int64_t>(capacity) + 1);
        if (static_cast<std::int64_t>(capacity) * newSize > kMaxDataBytes) Exit(252);
        if (platform::OsSize(h, oldLength) != 0) Exit(23);
        std::vector<std::uint8_t> buf(std::max(newSize, r), 0);
        const std::string text =
            "Μετατροπή Αρχείου: "_cp.str() + console::FileNamePart(dataName) + " " + std::to_string(newSize);
        Records().ui.logEvent(text, 9998, 11);
        MakeBackup();
        Records().ui.progressStart(text, capacity + 1);
        const auto move = [&](std::int32_t rec) {
            Records().ui.progressStep(1);
            if (IoRead(h, buf.data(), static_cast<std::int64_t>(rec) * r, r) != 0) Exit(23);
            if (newSize > r) std::fill(buf.begin() + r, buf.begin() + newSize, 0);
            if (IoWrite(h, buf.data(), static_cast<std::int64_t>(rec) * newSize, newSize) != 0) Exit(23);
        };
        if (newSize < r) {
            for (std::int32_t rec = 0; rec <= count; ++rec) move(rec);
            if (platform::OsTruncate(h, newLength) != 0) Exit(23);
        } else {
            if (platform::OsTruncate(h, newLength) != 0) Exit(252);
            for (std::int32_t rec = count; rec >= 0; --rec) move(rec);
        }
        std::fill(buf.begin(), buf.end(), 0);
        for (std::int32_t rec = count + 1; rec <= capacity; ++rec) {
            Records().ui.progressStep(1);
            IoWrite(h, buf.data(), static_cast<std::int64_t>(rec) * newSize, newSize);
        }
        // The header record was moved with the others; its size field now changes.
        if (IoRead(h, header, 0, kHeaderSize) != 0) Exit(23);
        PutU16(header, 10, newSize);
        if (IoWrite(h, header, 0, kHeaderSize) != 0) Exit(23);
        platform::OsDelete(backupName);
        backupMade = false;
        Exit(0);
    }

    UfResult Fail() {
        Records().ui.messageClear();
        if (code != 0 && h != 0) {
            if (backupMade) RestoreBackup();
            std::string text = "ΠΡΟΣΟΧΗ : Κατά την μετατροπή του αρχείου "_cp.str() + title +
                               "|───────   παρουσιάστηκε σοβαρό σφάλμα "_cp.str() + std::to_string(code) + ".|";
            if (backupMade && restored)
                text += "          Το αρχείο έμεινε όπως ήταν πριν τη μετατροπή."_cp.str();
            else if (backupMade)
                text += "          Φορτώστε ΑΜΕΣΩΣ το αντίγραφο "_cp.str() + console::FileNamePart(backupName) +
                        "|          και επαναλάβετε τη διαδικασία."_cp.str();
            else
                text += "          Φορτώστε ΑΜΕΣΩΣ το αντίγραφο (Backup) του|"_cp.str() +
                        "          αρχείου και επαναλάβετε τη διαδικασία."_cp.str();
            Records().ui.warning(text);
        }
        platform::OsCloseGuarded(h);
        return UfPublish(UfResult(code));
    }
};

}  // namespace

std::string ConversionBackupName(std::string_view path) { return std::string(path) + ".CNV"; }
std::string ConversionCopyName(std::string_view path) { return std::string(path) + ".CN$"; }

UfResult ConvertRecordSize(std::string_view path, std::string_view title, std::uint16_t newSize) {
    Conversion c{std::string(path), std::string(title), UfFileName(path, kDataPart), ConversionBackupName(path),
                 newSize};
    try {
        c.Run();
    } catch (...) {
        CatchLabel("xadjust");
        return c.Fail();
    }
    return UfResult(c.code);  // not reached: the conversion always ends through its exit
}

}  // namespace vc::records
