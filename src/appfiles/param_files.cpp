/*
 * Reads the company's small parameter files into fixed-size, mostly zero-filled buffers and
 * creates two of them when they are missing. The reminders file is held by a guarded open and
 * close. The VAT regime, remarks and link files are opened in shared mode instead, and each read
 * takes the guarded lock through ReadLocked. Failures come back as false or as zeros, and some
 * also show a message.
 */
#include "appfiles/param_files.h"

#include <cstring>

#include "appfiles/guarded.h"
#include "appfiles/state.h"
#include "console/file_spec.h"
#include "console/message_box.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "dialogs/fields.h"

namespace vc::appfiles {

using namespace platform;

namespace {

std::string Spec(std::string_view s) { return console::ResolveFileSpec(s); }

// Reads size bytes at offset under the guarded lock of an open file.
std::uint16_t ReadLocked(FileHandle& h, void* buf, std::int32_t offset, std::uint16_t size, std::uint16_t& done) {
    // 99 tells the callers that the lock was not obtained: nothing was read, done is unchanged and
    // there is nothing to unlock.
    if (!WaitGuardedLock(h)) return 99;
    const std::uint16_t err = OsRead(h, buf, offset, done, size);
    OsUnlockGuarded(h);
    return err;
}

}  // namespace

std::string ReminderPath() {
    const int level = console::Sys().AccessLevel();
    return Spec("@RMNDPRM") + "." + std::to_string(level > 0 ? level : 0);
}

// With messages false both failures are silent, which is how LoadSettings calls it. The buffer is
// meant to be used only after true.
bool ReadReminderParameters(std::array<std::uint8_t, kReminderSize>& buf, bool messages) {
    FileHandle h = 0;
    if (OsOpenGuarded(h, ReminderPath()) != 0) {
        if (messages)
            console::MessageBox("ΠΡΟΣΟΧΗ. Το αρχείο Παραμέτρων Υπενθυμίσεων δεν είναι|───────  διαθέσιμο."_cp);
        return false;
    }
    std::uint16_t done = 0;
    const std::uint16_t err = OsRead(h, buf.data(), 0, done, static_cast<std::uint16_t>(kReminderSize));
    OsCloseGuarded(h);
    if (err != 0) {
        if (messages) console::MessageBox("ΠΡΟΣΟΧΗ. Το αρχείο Παραμέτρων Υπενθυμίσεων είναι|───────  κατεστραμένο."_cp);
        return false;
    }
    return true;
}

std::array<std::uint8_t, 2> ReadGgpsSettings() {
    std::array<std::uint8_t, 32> buf{};
    // Both bytes must be there: a result below 2 gives two zeros, so the pair is never half taken.
    if (ReadSharedFile(Spec("@FFGGPS.INI"), buf.data(), 32) < 2) return {};
    return {buf[0], buf[1]};
}

std::array<std::array<std::uint8_t, 32>, 3> ReadVt39Blocks() {
    std::array<std::array<std::uint8_t, 32>, 3> blocks{};
    const std::string path = Spec("@VT39.PRM");
    // A missing file is first written as 2,048 zeros and then read like any other, so a new one
    // yields zero blocks.
    if (!OsExists(path)) {
        const std::string zeros(kVt39Size, '\0');
        if (CreateWholeFile(path, zeros.data(), kVt39Size) != 0) {
            console::StatusLine(console::kStatusWait, "Δεν υπάρχει χώρος στον Δίσκο"_cp, 0);
            return blocks;
        }
    }
    FileHandle h = 0;
    if (OsOpen(h, path, static_cast<std::uint16_t>(SharedOpenMode() + kAccessReadWrite), false) != 0) {
        console::StatusLine(console::kStatusWait, "Παραμέτρων Ειδικού Καθεστώτος Καταβολής ΦΠΑ"_cp, 3);
        return blocks;
    }
    std::uint32_t size = 0;
    OsSize(h, size);
    std::array<std::uint8_t, kVt39Size> buf{};
    std::uint16_t done = 0;
    // Takes the smaller of file and buffer: 5,000 bytes ask for 2,048, and 100 ask for 100. The
    // minimum comes before the cast, so a large size cannot wrap in 16 bits.
    const auto want = static_cast<std::uint16_t>(std::min<std::uint32_t>(size, kVt39Size));
    const std::uint16_t err = ReadLocked(h, buf.data(), 0, want, done);
    OsClose(h);
    // 96 bytes are the three blocks of 32; a shorter read gives zero blocks instead of a partial
    // set.
    if (err != 0 || done < 96) return blocks;
    for (int b = 0; b < 3; ++b) std::memcpy(blocks[b].data(), buf.data() + 32 * b, 32);
    return blocks;
}

bool LoadRemarksFormat() {
    auto& fmt = Settings().remarksFormat;
    // Cleared before anything else, so a missing file means empty formats and still counts as
    // success.
    fmt = {};
    const std::string path = Spec("@EIDPRM.FMT");
    if (!OsExists(path)) return true;
    std::array<std::uint8_t, kRemarksFormatSize> buf{};
    FileHandle h = 0;
    // 0 means read, 1 not opened, 2 a read error and 99 no lock; the last fails without a message
    // here.
    int code = 0;
    if (OsOpen(h, path, static_cast<std::uint16_t>(SharedOpenMode() + kAccessReadWrite), false) != 0) {
        code = 1;
    } else {
        std::uint16_t done = 0;
        const std::uint16_t err = ReadLocked(h, buf.data(), 0, static_cast<std::uint16_t>(kRemarksFormatSize), done);
        if (err == 99)
            code = 99;
        else if (err != 0)
            code = 2;
    }
    if (code == 0) {
        OsClose(h);
        // The blocks lie at bytes 0 to 139 and 140 to 279; the rest of the 512 bytes is not used
        // here.
        std::memcpy(fmt[0].data(), buf.data(), 140);
        std::memcpy(fmt[1].data(), buf.data() + 140, 140);
        return true;
    }
    // Closed before the boxes wait for an answer, and before the file may be deleted.
    OsClose(h);
    if (code == 1) {
        console::MessageBox("ΠΡΟΣΟΧΗ. Το Αρχείο μορφής Παρατηρήσεων Κιν.Αποθ.|───────  δεν είναι διαθέσιμο."_cp);
    } else if (code == 2) {
        console::MessageBox("ΠΡΟΣΟΧΗ. Το Αρχείο μορφής Παρατηρήσεων Κιν.Αποθ.|───────  είναι κατεστραμένο."_cp);
        // The result is false even after the deletion; the next call then finds no file and
        // succeeds.
        if (dialogs::Confirm("Να διαγραφεί το Αρχείο μορφής Παρατηρήσεων Κιν.Αποθ."_cp)) OsDelete(path);
    }
    fmt = {};
    return false;
}

std::string LinkParametersPath() { return Spec("@FFANAL" + std::to_string(App().yearNumber) + ".PRM"); }

std::string NewLinkParameters() {
    std::string data(kLinkRecordSize * kLinkRecords, '\0');
    // Record 0 stays all zero. Each later record has 1 in its byte 4, so for record 2 that is byte
    // 2 * 128 + 4 = 260.
    for (int r = 1; r < kLinkRecords; ++r) data[kLinkRecordSize * static_cast<std::size_t>(r) + 4] = 1;
    return data;
}

// A zero h has the file opened, read once and closed here. A nonzero h is a file the caller
// already holds open, and it is closed only when closeAfter is set. Records count from 0, so
// record 3 starts at byte 384.
bool ReadLinkParameters(FileHandle& h, std::uint8_t* buf, int n, bool closeAfter) {
    const std::string path = LinkParametersPath();
    const bool openedHere = h == 0;
    int code = 0;
    if (openedHere) {
        if (!OsExists(path)) {
            const std::string data = NewLinkParameters();
            if (PlaceWholeFile(path, data.data(), static_cast<std::uint32_t>(data.size())) != 0) {
                console::StatusLine(console::kStatusWait, "Δεν υπάρχει χώρος στον Δίσκο"_cp, 0);
                code = 4;  // not made: nothing is damaged
            }
        }
        // Skipped after a failed creation, so that code 4 keeps its own message.
        if (code == 0 && OsOpen(h, path, static_cast<std::uint16_t>(SharedOpenMode() + kAccessReadWrite), false) != 0)
            code = 2;
    }
    if (code == 0) {
        std::uint16_t done = 0;
        const std::uint16_t err = ReadLocked(h, buf, static_cast<std::int32_t>(n * kLinkRecordSize),
                                             static_cast<std::uint16_t>(kLinkRecordSize), done);
        // A lock not obtained returns false, but neither sounds the alarm nor shows a message
        // below.
        if (err == 99)
            code = 99;
        else if (err != 0)
            code = 3;
    }
    if (openedHere || closeAfter) OsClose(h);
    // The file's name cut so that the message and its "continue" fit the
    // status line.
    if (code == 2 || code == 3) {
        console::AlarmSound();
        // 3 and 16 are the message numbers that AppErrorMessageCode gives for statuses 254 and
        // 999.
        console::StatusLine(console::kStatusWait, "Παραμέτρων Σύνδεσης Αναλ.Λογ."_cp, code == 2 ? 3 : 16);
    } else if (code == 4) {
        console::AlarmSound();
        console::StatusLine(console::kStatusWait, "Το αρχείο Παραμέτρων Σύνδεσης Αναλ.Λογ. δεν δημιουργήθηκε"_cp, 0);
    }
    return code == 0;
}

bool StetExists() { return OsExists(Spec("@STET.INI")); }

}  // namespace vc::appfiles
