// Descriptor, open and close, the lock protocol and the shared helpers of
// the record files.
#include "records/uf_file.h"

#include "records/file_create.h"
#include "records/index_page.h"
#include "records/index_sizing.h"
#include "records/os_error_text.h"

#include <exception>
#include <string>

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
    // Taken when the object is made, so the time counts from just before the first lock attempt in
    // UfTakeLocks.
    std::uint32_t start = Records().tickCount();
    bool boxShown = false;

    void Step(const UfDescriptor& d, std::uint16_t error) {
        RecordUi& ui = Records().ui;
        const std::uint32_t now = Records().tickCount();
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 512 ms.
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
                UfFatal("Network Deadlock " + std::to_string(error) + " at file : " + d.fileName, UfPoint::kNone);
            // The count restarts after the warning is answered, so the time spent reading it is
            // not counted, and the box and the warning come round again 5 and 10 s later.
            start = Records().tickCount();
        } else if (!boxShown && elapsed > 5000) {
            ui.openWaitBox(d.fileName);
            boxShown = true;
        }
    }
};

// UfTakeLocks and UfReleaseLocks both test this before they touch the depths, so the counts stay
// paired only while mode, open and lockingAvailable keep their values between the two calls.
bool LocksApply(const UfDescriptor& d) { return d.lockingAvailable && d.mode == 1 && d.open; }

}  // namespace

void UfReadHeader(UfHandle& h, UfDescriptor& d) { UfReadAt(h, d.header, 0, kHeaderSize, UfPoint::kReadHeader); }

// With capacity 1000 and record size 84 the base is 84 000 + 1 024 000 = 1 108 000: the update
// byte is there, the access byte at 1 108 001 and record 1 at 1 108 084.
std::int64_t UfDescriptor::LockBaseOffset() const { return LockBase(Capacity(), RecordSize()); }

bool UfDescriptor::LockAreaPastSuite() const { return LockAreaPassesSuite(Capacity(), RecordSize(), !isIndex); }

std::string UfFileName(std::string_view base, int index) {
    std::string name(base);
    name += index == 0 ? std::string(".DAT") : ".IN" + std::to_string(index);
    if (name.size() > 80) name.resize(80);
    return name;
}

// Only clears the two marks that UfOpenFile tests; the handle itself must have been closed before.
void UfReset(UfHandle& h, UfDescriptor& d) {
    h = 0;
    d.open = false;
}

UfResult UfOpenFile(UfHandle& h, UfDescriptor& d, OpenMode mode, std::string_view base, int index, int keyLength) {
    // Either mark is enough to stop the program: going on would overwrite a handle that is still
    // in use.
    if (h != 0 || d.open)
        UfFatal("Το αρχείο "_cp.str() + platform::PathNamePart(base) + " είναι ΗΔΗ ανοικτό."_cp.str(), UfPoint::kNone);
    const std::string name = UfFileName(base, index);
    const std::uint16_t share = mode == OpenMode::kShared ? SharedOpenMode() : ExclusiveOpenMode();
    // The record files make each change durable themselves (UfFlush).
    const std::uint16_t e =
        platform::OsOpen(h, name, static_cast<std::uint16_t>((share + 2) | platform::kOpenFlushes), false);
    if (e != 0) {
        if (e == platform::kErrTooManyOpenFiles) Records().ui.warning("Πάρα πολλά ανοικτά αρχεία."_cp);
        if (e == platform::kErrNotSupported) Records().ui.warning(platform::LastShareProblem());
        return UfResult((e == 2 || e == 3 || e == 4) ? kUfMissing : kUfUnavailable, e);
    }
    // A fresh descriptor drops the depths, the pending header mark and the page cache of an
    // earlier use.
    d = UfDescriptor{};
    d.fileName = platform::PathNamePart(name).substr(0, 13);
    // Lets UfFatalIo name the file from its handle alone; the entry has to go when the handle is
    // closed, since the system may give the same number to another file.
    Records().openNames[h] = d.fileName;
    d.mode = static_cast<std::uint8_t>(mode);
    d.isIndex = index != 0;
    d.open = true;
    d.writeThrough = d.mode == 1;
    if (MultiUser()) {
        // Tries a lock on the byte just after the header copy. Any answer but kErrInvalidFunction,
        // even a refusal because another station has the byte, shows that locking works here; only
        // a lock really obtained is undone. Without MultiUser nothing is tried, lockingAvailable
        // stays false and the lock routines do nothing.
        const std::uint16_t probe = platform::OsLockRegion(h, false, kHeaderSize, 1);
        d.lockingAvailable = probe != platform::kErrInvalidFunction;
        if (probe == 0) platform::OsLockRegion(h, true, kHeaderSize, 1);
    }
    UfReadHeader(h, d);
    const bool otherKeys = d.isIndex && keyLength > 0 && IndexHeaderView{d.header}.KeyLength() != keyLength;
    // The product is taken in 64 bits: 100 000 records of 30 000 bytes make 3 000 000 000, which a
    // 32-bit integer would turn negative and so let through.
    const bool pastFormat = !d.isIndex && static_cast<std::int64_t>(d.Capacity()) * d.RecordSize() > kMaxDataBytes;
    if (otherKeys || d.Capacity() < 0 || pastFormat) {
        // Keys of another length, a negative capacity (whose lock offsets
        // would be taken as "the current position"), or more records than
        // a data file can hold: a damaged header.
        UfProblem(d, UfProblemNo::kDamagedHeader);
        Records().openNames.erase(h);
        platform::OsClose(h);
        UfReset(h, d);
        return UfResult(kUfUnavailable);
    }
    if (d.lockingAvailable && d.mode == 1 && d.LockAreaPastSuite()) UfLockAreaNotice(d.fileName);
    return UfResult::Ok();
}

// With a descriptor already closed, nothing is written and only the marks are cleared, so a second
// call does no harm.
void UfClose(UfHandle& h, UfDescriptor& d) {
    if (d.open && h != 0) {
        // The pages first, then the header that counts them.
        if (d.cache) {
            const std::uint16_t e = d.cache->WriteBack(h);
            if (e != 0) UfFatalIo(e, UfPoint::kWritePage);
        }
        if (d.headerPending) UfWriteHeader(h, d);
        // Record writes still held back in memory must reach the file while its handle is open.
        const std::uint16_t e = IoWriteHeld();
        if (e != 0) UfFatalIo(e, UfPoint::kWriteRecord);
        platform::OsClose(h);
    }
    Records().openNames.erase(h);
    h = 0;
    d.open = false;
    d.cache.reset();
    d.accessDepth = 0;
    d.updateDepth = 0;
}

// Each lock has its own depth, and only the step from 0 to 1 locks anything on the file. A caller
// that already has update and now asks for both raises both depths but locks just the access byte.
void UfTakeLocks(UfHandle& h, UfDescriptor& d, bool update, bool access) {
    if (!LocksApply(d)) return;
    const bool takeUpdate = update && d.updateDepth++ == 0;
    const bool takeAccess = access && d.accessDepth++ == 0;
    if (!takeUpdate && !takeAccess) return;
    const std::int64_t base = d.LockBaseOffset();
    // Both new: 2 bytes from the base. Update alone: 1 byte at the base. Access alone: 1 byte at
    // base + 1.
    const std::int64_t offset = takeUpdate ? base : base + 1;
    const std::uint32_t length = (takeUpdate ? 1u : 0u) + (takeAccess ? 1u : 0u);
    LockWait wait;
    // Every error is waited on, whatever its cause; the loop ends when the lock is obtained or
    // when LockWait::Step ends the program.
    for (;;) {
        const std::uint16_t e = platform::OsLockRegion(h, false, offset, length);
        if (e == 0) break;
        wait.Step(d, e);
        platform::SleepMs(1);
    }
    // The lock may come between the box at 5 s and the warning at 10 s, with the box still on the
    // screen.
    if (wait.boxShown) Records().ui.closeWaitBox();
}

// The reverse of UfTakeLocks: going from 2 to 1 keeps the lock, from 1 to 0 lets it go, and a
// release at depth 0 changes nothing.
void UfReleaseLocks(UfHandle& h, UfDescriptor& d, bool update, bool access) {
    if (!LocksApply(d)) return;
    const bool dropUpdate = update && d.updateDepth > 0 && --d.updateDepth == 0;
    const bool dropAccess = access && d.accessDepth > 0 && --d.accessDepth == 0;
    if (!dropUpdate && !dropAccess) return;
    // What was written under the update lock is on the disk before anybody
    // else can take it.
    if (dropUpdate && d.writeThrough) platform::OsFlush(h);
    // Computed again from the header copy, so capacity and record size must be the same as when
    // the lock was taken, or another range would be unlocked.
    const std::int64_t base = d.LockBaseOffset();
    const std::int64_t offset = dropUpdate ? base : base + 1;
    platform::OsLockRegion(h, true, offset, (dropUpdate ? 1u : 0u) + (dropAccess ? 1u : 0u));
}

// Other stations may have moved the count or the free chain. An exclusive file or a held one is
// left out because its copy in memory can be newer than the file, with headerPending set, and
// reading would lose those changes.
void UfRefreshHeader(UfHandle& h, UfDescriptor& d) {
    if (MultiUser() && d.mode == 1 && !d.held) UfReadHeader(h, d);
}

void UfWriteHeader(UfHandle& h, UfDescriptor& d) {
    UfWriteAt(h, d.header, 0, kHeaderSize, UfPoint::kWriteHeader);
    d.headerPending = false;
    UfFlush(h, d);
}

// A shared data file writes its header at once even while held. For an exclusive file or a held
// index the mark is settled later, by UfClose or by UfHold.
void UfHeaderChanged(UfHandle& h, UfDescriptor& d) {
    // A held index writes its header after its pages, as it is let go.
    if (d.mode == 1 && !(d.held && d.isIndex))
        UfWriteHeader(h, d);
    else
        d.headerPending = true;
}

void UfFlush(UfHandle& h, UfDescriptor& d) {
    if (!d.writeThrough || (LocksApply(d) && d.updateDepth > 0)) return;
    platform::OsFlush(h);
}

// The order matters: the locks come first so that the header read is current, and held is set last
// because UfRefreshHeader skips a held file. A hold inside another finds held set and stays a
// no-op, leaving the release to the outer one.
UfHold::UfHold(UfHandle& h, UfDescriptor& d) : h_(h), d_(d), exceptions_(std::uncaught_exceptions()) {
    if (!LocksApply(d) || d.held) return;
    UfTakeLocks(h, d, true, d.isIndex);
    UfRefreshHeader(h, d);
    d.held = true;
    if (d.isIndex) d.cache = std::make_unique<UfPageCache>(Records().pageCacheLimit);
    holding_ = true;
}

UfHold::~UfHold() {
    if (!holding_) return;
    // Compared with the number at construction, not with 0: a hold made while another exception is
    // already unwinding starts at 1 and still ends normally at 1.
    if (std::uncaught_exceptions() > exceptions_) {
        // Left by an exception: what the pages kept hold goes to the file as
        // far as it can, without a stop of its own, before others may read
        // the index (what is on the file may be half a change otherwise).
        if (d_.cache && d_.cache->WriteBack(h_) == 0 && d_.headerPending && IoWrite(h_, d_.header, 0, kHeaderSize) == 0)
            d_.headerPending = false;
        d_.cache.reset();
        d_.held = false;
        holding_ = false;
        UfReleaseLocks(h_, d_, true, d_.isIndex);
        return;
    }
    Release();
}

void UfHold::Release() {
    if (!holding_) return;
    // Cleared before any write, so that if a fatal stop unwinds through the destructor, it does
    // not write or unlock a second time.
    holding_ = false;
    if (d_.cache) {
        const std::uint16_t e = d_.cache->WriteBack(h_);
        d_.cache.reset();
        d_.held = false;
        if (e != 0) {
            // The locks go before the fatal message, so other stations do not wait while it is on
            // the screen. The header stays unwritten.
            UfReleaseLocks(h_, d_, true, true);
            UfFatalIo(e, UfPoint::kWritePage, h_);
        }
        if (d_.headerPending) UfWriteHeader(h_, d_);
        UfFlush(h_, d_);
    }
    d_.held = false;
    UfReleaseLocks(h_, d_, true, d_.isIndex);
}

void UfFatal(std::string_view text, UfPoint point) {
    Records().ui.fatal(text, PointNumber(point));
    EndProgram(1);  // a fatal hook that returns still ends the program, quietly
}

void UfFatalIo(std::uint16_t error, UfPoint point) { UfFatalIo(error, point, 0); }

void UfFatalIo(std::uint16_t error, UfPoint point, UfHandle h) {
    std::string text = "Σοβαρό πρόβλημα Αρχείου/Δίσκου (UFILE) αριθμός : "_cp.str() + std::to_string(error);
    if (const std::string words = OsErrorWords(error); !words.empty()) text += " (" + words + ")";
    // Handle 0, which the two-argument form passes, adds no file name.
    const auto name = Records().openNames.find(h);
    if (h != 0 && name != Records().openNames.end()) text += " " + name->second;
    UfFatal(text, point);
}

void UfProblem(const UfDescriptor& d, UfProblemNo problem) {
    RecordUi& ui = Records().ui;
    ui.resetIndicators();
    ui.alarmSound();
    ui.alarmSound();
    ui.warning("ΠΡΟΣΟΧΗ : Πολύ σοβαρό πρόβλημα : "_cp.str() + std::to_string(static_cast<int>(problem)) +
               " στο αρχείο :|"_cp.str() + "───────   "_cp.str() + d.fileName + ".|" +
               "          Παρακαλούμε να επικοινωνήσετε με την Vornekastilon."_cp.str());
}

std::string UfLockAreaNoticeText(std::string_view fileName) {
    return "ΠΡΟΣΟΧΗ : Τα κλειδώματα του αρχείου "_cp.str() + std::string(fileName) + " περνούν τα 2 GB:|"_cp.str() +
           "───────   τα άλλα προγράμματα της εφαρμογής δεν κλειδώνουν σωστά|"_cp.str() +
           "          όλες τις εγγραφές του. Μην το ενημερώνετε ταυτόχρονα με αυτά."_cp.str();
}

void UfLockAreaNotice(std::string_view fileName) {
    // The insertion fails for a name already in the set, which is what limits the notice to once.
    // Names from UfOpenFile carry no directory, so files of the same name in two directories share
    // one notice.
    if (!Records().lockAreaNoticed.insert(std::string(fileName)).second) return;
    Records().ui.notice(UfLockAreaNoticeText(fileName));
}

// Works with a handle and descriptor of its own, takes no locks and reads through IoRead, so a
// failed read gives false instead of a fatal stop.
bool UfLockAreaPassesSuite(std::string_view base, int index) {
    UfHandle h = 0;
    if (platform::OsOpen(h, UfFileName(base, index), platform::kShareDenyNone | platform::kAccessRead, false) != 0)
        return false;
    UfDescriptor d;
    // Must be set before LockAreaPastSuite, which treats data and index files differently.
    d.isIndex = index != 0;
    const bool read = IoRead(h, d.header, 0, kHeaderSize) == 0;
    platform::OsClose(h);
    return read && d.Capacity() >= 0 && d.LockAreaPastSuite();
}

void UfRebuildWarning(std::string_view fileName) {
    Records().ui.warning("Κάντε ΑΜΕΣΩΣ ανακατασκευή Index στο Αρχείο "_cp.str() + std::string(fileName));
}

// Returns only after a successful read, so callers check nothing; the handle is passed on so that
// the message can name the file.
void UfReadAt(UfHandle& h, void* buffer, std::int64_t offset, std::size_t count, UfPoint point) {
    const std::uint16_t e = IoRead(h, buffer, offset, count);
    if (e != 0) UfFatalIo(e, point, h);
}

void UfWriteAt(UfHandle& h, const void* buffer, std::int64_t offset, std::size_t count, UfPoint point) {
    const std::uint16_t e = IoWrite(h, buffer, offset, count);
    if (e != 0) UfFatalIo(e, point, h);
}

}  // namespace vc::records
