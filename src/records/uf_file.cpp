// Descriptor, open and close, the lock protocol and the shared helpers of
// the record files.
#include "records/uf_file.h"

#include "records/index_page.h"
#include "records/uf_index.h"
#include "records/index_sizing.h"

#include <string>

#include "console/file_spec.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "core/run_error.h"
#include "platform/clock.h"
#include "platform/file_systems.h"

namespace vc::records {

namespace {

// One wait for a lock: the wait box after 5 s, the "Online" warning after
// 10 s, where Ctrl+Z ends the program.
struct LockWait {
    std::uint32_t start = Records().tickCount();
    bool boxShown = false;

    void Step(const UfDescriptor& d, std::uint16_t error) {
        RecordUi& ui = Records().ui;
        const std::uint32_t now = Records().tickCount();
        const std::uint32_t elapsed = now - start;
        if (elapsed > 10000) {
            if (boxShown) {
                ui.closeWaitBox();
                boxShown = false;
            }
            const int key = ui.onlineWarning(
                "ΠΡΟΣΟΧΗ : Κάποιος σταθμός εργασίας κάνει Online ενημερώσεις.|"
                "───────   Φροντίστε αυτές να ολοκληρωθούν για να συνεχίσετε.|"
                "Εάν αυτό δεν συμβαίνει, υπάρχει πρόβλημα στο δίκτυό σας !!"_cp);
            if (key == 26)
                UfFatal("Network Deadlock " + std::to_string(error) + " at file : " + d.fileName, 0);
            start = Records().tickCount();
        } else if (!boxShown && elapsed > 5000) {
            ui.openWaitBox(d.fileName);
            boxShown = true;
        }
    }
};

bool LocksApply(const UfDescriptor& d) { return d.lockingAvailable && d.mode == 1 && d.open; }

void ReadHeader(UfHandle& h, UfDescriptor& d) { UfReadAt(h, d.header, 0, kHeaderSize, 1); }

}  // namespace

std::int32_t UfDescriptor::LockBaseOffset() const {
    const std::uint32_t l = static_cast<std::uint32_t>(Capacity()) * RecordSize() +
                            static_cast<std::uint32_t>(kLockAreaGap);
    return static_cast<std::int32_t>(l);
}

std::string UfFileName(std::string_view base, int index) {
    std::string name(base);
    name += index == 0 ? std::string(".DAT") : ".IN" + std::to_string(index);
    if (name.size() > 80) name.resize(80);
    return name;
}

void UfReset(UfHandle& h, UfDescriptor& d) {
    h = 0;
    d.open = false;
}

void UfOpen(UfHandle& h, UfDescriptor& d, int mode, std::string_view base, int index, int keyLength) {
    if (h != 0 || d.open)
        UfFatal("Το αρχείο "_cp.str() + console::FileNamePart(base) + " είναι ΗΔΗ ανοικτό."_cp.str(), 0);
    const std::string name = UfFileName(base, index);
    const std::uint16_t share = mode == 1 ? SharedOpenMode() : ExclusiveOpenMode();
    const std::uint16_t e = platform::OsOpen(h, name, static_cast<std::uint16_t>(share + 2), false);
    if (e != 0) {
        if (e == platform::kErrTooManyOpenFiles) Records().ui.warning("Πάρα πολλά ανοικτά αρχεία."_cp);
        if (e == platform::kErrNotSupported) Records().ui.warning(platform::LastShareProblem());
        UfStatus() = (e == 2 || e == 3 || e == 4) ? kUfMissing : kUfUnavailable;
        return;
    }
    d = UfDescriptor{};
    d.fileName = console::FileNamePart(name).substr(0, 13);
    d.mode = mode == 1 ? 1 : 0;
    d.isIndex = index != 0;
    d.open = true;
    d.writeThrough = d.mode == 1;
    if (MultiUser()) {
        const std::uint16_t probe = platform::OsLockRegion(h, false, kHeaderSize, 1);
        d.lockingAvailable = probe != platform::kErrInvalidFunction;
        if (probe == 0) platform::OsLockRegion(h, true, kHeaderSize, 1);
    }
    ReadHeader(h, d);
    const bool otherKeys = d.isIndex && keyLength > 0 && IndexHeaderView{d.header}.KeyLength() != keyLength;
    if (otherKeys || !LockAreaFits(d.Capacity(), d.RecordSize(), !d.isIndex)) {
        // Keys of another length, or lock offsets past 2 GB that would
        // overlap: a damaged header.
        UfProblem(d, 1);
        platform::OsClose(h);
        UfReset(h, d);
        UfStatus() = kUfUnavailable;
        return;
    }
    UfTakeLocks(h, d, false, true);
    ReadHeader(h, d);
    if ((d.Flags() & kFormatMask) != kFormatBits) UfProblem(d, 1);
    if (d.isIndex) UfLoadFirstLeaf(h, d);
    UfReleaseLocks(h, d, false, true);
    UfStatus() = kUfOk;
}

void UfClose(UfHandle& h, UfDescriptor& d) {
    if (d.open && h != 0) {
        if (d.headerPending) UfWriteHeader(h, d);
        const std::uint16_t e = IoWriteHeld();
        if (e != 0) UfFatalIo(e, 11);
        platform::OsClose(h);
    }
    h = 0;
    d.open = false;
    d.accessDepth = 0;
    d.updateDepth = 0;
}

void UfTakeLocks(UfHandle& h, UfDescriptor& d, bool update, bool access) {
    if (!LocksApply(d)) return;
    const bool takeUpdate = update && d.updateDepth++ == 0;
    const bool takeAccess = access && d.accessDepth++ == 0;
    if (!takeUpdate && !takeAccess) return;
    const std::int32_t base = d.LockBaseOffset();
    const std::int32_t offset = takeUpdate ? base : static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + 1);
    const std::uint32_t length = (takeUpdate ? 1u : 0u) + (takeAccess ? 1u : 0u);
    LockWait wait;
    for (;;) {
        const std::uint16_t e = platform::OsLockRegion(h, false, offset, length);
        if (e == 0) break;
        wait.Step(d, e);
        platform::SleepMs(1);
    }
    if (wait.boxShown) Records().ui.closeWaitBox();
}

void UfReleaseLocks(UfHandle& h, UfDescriptor& d, bool update, bool access) {
    if (!LocksApply(d)) return;
    const bool dropUpdate = update && d.updateDepth > 0 && --d.updateDepth == 0;
    const bool dropAccess = access && d.accessDepth > 0 && --d.accessDepth == 0;
    if (!dropUpdate && !dropAccess) return;
    const std::int32_t base = d.LockBaseOffset();
    const std::int32_t offset = dropUpdate ? base : static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + 1);
    platform::OsLockRegion(h, true, offset, (dropUpdate ? 1u : 0u) + (dropAccess ? 1u : 0u));
}

void UfRefreshHeader(UfHandle& h, UfDescriptor& d) {
    if (MultiUser() && d.mode == 1) ReadHeader(h, d);
}

void UfWriteHeader(UfHandle& h, UfDescriptor& d) {
    UfWriteAt(h, d.header, 0, kHeaderSize, 2);
    d.headerPending = false;
    UfFlush(h, d);
}

void UfHeaderChanged(UfHandle& h, UfDescriptor& d) {
    if (d.mode == 1)
        UfWriteHeader(h, d);
    else
        d.headerPending = true;
}

void UfFlush(UfHandle& h, UfDescriptor& d) {
    if (d.writeThrough) platform::OsFlush(h);
}

void UfFatal(std::string_view text, int point) {
    Records().ui.fatal(text, point);
    EndProgram(1);  // a fatal hook that returns still ends the program, quietly
}

void UfFatalIo(std::uint16_t error, int point) {
    UfFatal("Σοβαρό πρόβλημα Αρχείου/Δίσκου (UFILE) αριθμός : "_cp.str() + std::to_string(error), point);
}

void UfProblem(const UfDescriptor& d, int problem) {
    RecordUi& ui = Records().ui;
    ui.resetIndicators();
    ui.alarmSound();
    ui.alarmSound();
    ui.warning("ΠΡΟΣΟΧΗ : Πολύ σοβαρό πρόβλημα : "_cp.str() + std::to_string(problem) + " στο αρχείο :|"_cp.str() +
               "───────   "_cp.str() + d.fileName + ".|" +
               "          Παρακαλούμε να επικοινωνήσετε με την Vornekastilon."_cp.str());
}

void UfRebuildWarning(std::string_view fileName) {
    Records().ui.warning("Κάντε ΑΜΕΣΩΣ ανακατασκευή Index στο Αρχείο "_cp.str() + std::string(fileName));
}

void UfReadAt(UfHandle& h, void* buffer, std::int64_t offset, std::size_t count, int point) {
    const std::uint16_t e = IoRead(h, buffer, offset, count);
    if (e != 0) UfFatalIo(e, point);
}

void UfWriteAt(UfHandle& h, const void* buffer, std::int64_t offset, std::size_t count, int point) {
    const std::uint16_t e = IoWrite(h, buffer, offset, count);
    if (e != 0) UfFatalIo(e, point);
}

}  // namespace vc::records
