#include "admin/share_test.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "admin/session.h"
#include "core/core_state.h"
#include "core/environment.h"
#include "platform/clock.h"
#include "platform/file_systems.h"
#include "platform/files.h"
#include "platform/host_locale.h"

namespace vc::admin {

namespace {

using platform::FileHandle;
using Clock = std::chrono::steady_clock;

// Words by the locale, as every command gives them.
std::string W(std::string_view greek, std::string_view english) { return platform::Words(greek, english); }

// VCSHARE.DAT: the roster of the runs, the turn record, the bytes each turn
// writes and each run's own bytes, side by side in one block, so that a
// write widened to a block by some layer on the way shows as a lost write.
constexpr std::int32_t kFileSize = 32768;
constexpr int kMaxRuns = 64;
constexpr std::int32_t kSlotSize = 64;    // roster slot i at i * 64
constexpr std::int32_t kHolderAt = 8180;  // who holds the data lock
constexpr std::int32_t kTurnAt = 8190;    // the turn record, across a block boundary
constexpr std::int32_t kTurnSize = 16;
constexpr std::int32_t kPayloadAt = 12288;  // what a turn writes lies in 12288..28587
constexpr std::int32_t kPayloadSpan = 16000;
constexpr std::int32_t kOwnAt = 28672;  // 5 bytes of each run
// Locks beyond the data, as the record files have them.
constexpr std::int32_t kLockBase = 1000000;
constexpr std::int32_t kRosterLock = kLockBase;
constexpr std::int32_t kDataLock = kLockBase + 1;
std::int32_t AliveLock(int run) { return kLockBase + 16 + run; }
std::int32_t TurnLock(int run, int parity) { return kLockBase + 128 + 2 * run + parity; }

std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Turn {
    std::uint32_t counter = 0;
    std::uint16_t writer = 0;
    bool stop = false;
    std::uint32_t session = 0;
    bool whole = false;  // its check value fits
};

std::uint32_t TurnCheck(std::uint32_t counter, std::uint16_t writer, bool stop, std::uint32_t session) {
    return (counter * 2654435761u) ^ (writer * 40503u) ^ (stop ? 0x5A5A5A5Au : 0u) ^ session ^ 0x9E3779B9u;
}

std::int32_t PayloadAt(std::uint32_t counter) {
    return kPayloadAt + static_cast<std::int32_t>((counter * 131u) % kPayloadSpan);
}
std::uint16_t PayloadLength(std::uint32_t counter) { return static_cast<std::uint16_t>(1 + (counter * 37u) % 300u); }
std::uint8_t PayloadByte(std::uint32_t counter, std::uint32_t session, std::size_t j) {
    return static_cast<std::uint8_t>(counter * 7u + j * 13u + session);
}

class Run {
public:
    Run(std::string dir, const ShareTestOptions& o, platform::FileSystemInfo fs)
        : dir_(std::move(dir)), path_(dir_ + "/VCSHARE.DAT"), o_(o), fs_(std::move(fs)) {}
    ~Run() { Leave(); }

    int Go();

private:
    // Locks, counted: each is one round trip to whoever keeps them.
    bool TryLock(std::int32_t at) {
        ++lockCalls_;
        return platform::OsLockRegion(h_, false, at, 1) == 0;
    }
    void Unlock(std::int32_t at) {
        ++lockCalls_;
        platform::OsLockRegion(h_, true, at, 1);
    }
    bool HeldElsewhere(std::int32_t at) {
        if (!TryLock(at)) return true;
        Unlock(at);
        return false;
    }
    bool TakeBy(std::int32_t at, Clock::time_point deadline) {
        while (!TryLock(at)) {
            if (Clock::now() > deadline) return false;
            sched_yield();
        }
        return true;
    }

    // False when fewer bytes came than asked: the end of the file as a
    // host that has not heard of the others' writes may see it.
    bool Read(std::int32_t at, void* p, std::uint16_t n) {
        std::uint16_t done = 0;
        const std::uint16_t e = platform::OsRead(h_, p, at, done, n);
        if (e == platform::kErrReadShort) {
            std::memset(static_cast<std::uint8_t*>(p) + done, 0, n - done);
            return false;
        }
        if (e != 0)
            throw AdminError(W("ανάγνωση του ", "reading ") + path_ + W(" απέτυχε (σφάλμα ", " failed (error ") +
                             std::to_string(e) + ")");
        return true;
    }
    void Write(std::int32_t at, const void* p, std::uint16_t n) {
        std::uint16_t done = 0;
        if (const std::uint16_t e = platform::OsWrite(h_, p, at, done, n))
            throw AdminError(W("εγγραφή στο ", "writing ") + path_ + W(" απέτυχε (σφάλμα ", " failed (error ") +
                             std::to_string(e) + ")");
    }

    void OpenFile();
    void Register();
    bool WaitForOthers();
    void TakeTurns();
    bool WaitForPredecessor(int k);
    // The turn in the file is this run's k-th, and it carries the stop.
    bool StopTurnIsMine(int k);
    // The number of this run's k-th turn among all runs' turns.
    std::uint32_t TurnNumber(int k) const;
    void OneTurn(int k);
    Turn ReadTurn();
    void WriteTurn(std::uint32_t counter, bool stop);
    void WriteOwn();
    void Leave();
    int Verdict();

    std::string dir_, path_;
    ShareTestOptions o_;
    platform::FileSystemInfo fs_;
    FileHandle h_ = 0;
    int me_ = -1;
    int parity_ = 0;  // the turn lock this run holds
    std::uint32_t session_ = 0;
    std::uint32_t own_ = 0;
    long lockCalls_ = 0;
    long reads_ = 0, stale_ = 0, lost_ = 0, turns_ = 0;
    bool exclusive_ = true, foundAll_ = false, ended_ = false, cutShort_ = false;
    bool predEnded_ = false;
    int lastAlive_ = 1;
    std::string firstStale_;
    double turnSeconds_ = 0;
    long turnLockCalls_ = 0;
    Clock::time_point start_{}, hardDeadline_{};
};

void Run::OpenFile() {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(o_.waitSeconds);
    const std::uint16_t shared = static_cast<std::uint16_t>(SharedOpenMode() + platform::kAccessReadWrite);
    for (;;) {
        std::uint16_t e = platform::OsOpen(h_, path_, shared, false);
        if (e == 0) return;
        if (e == platform::kErrFileNotFound) {
            FileHandle c = 0;
            e = platform::OsOpen(c, path_, shared, true);
            if (e == 0) {
                std::vector<std::uint8_t> zero(kFileSize, 0);
                std::uint16_t done = 0;
                e = platform::OsWrite(c, zero.data(), 0, done, static_cast<std::uint16_t>(zero.size()));
                platform::OsClose(c);
                if (e != 0)
                    throw AdminError(W("δεν γράφεται το ", "cannot write ") + path_ + W(" (σφάλμα ", " (error ") +
                                     std::to_string(e) + ")");
                continue;
            }
            // Another station made it meanwhile: it is opened as it is.
            if (e == platform::kErrFileExists) continue;
        }
        if (e == platform::kErrNotSupported) throw AdminError(Utf8(platform::LastShareProblem()));
        if (e != platform::kErrSharingViolation || Clock::now() > deadline)
            throw AdminError(W("δεν ανοίγει το ", "cannot open ") + path_ + W(" (σφάλμα ", " (error ") +
                             std::to_string(e) + ")");
        platform::SleepMs(10);
    }
}

void Run::Register() {
    if (!TakeBy(kRosterLock, Clock::now() + std::chrono::seconds(o_.waitSeconds)))
        throw AdminError(W("το κλείδωμα του καταλόγου των δοκιμών δεν ελευθερώθηκε",
                           "the lock of the runs' roster was never let go"));
    // A run that looks whether a slot is held takes its lock for a moment:
    // only a slot that stays held for a while is taken.
    for (int tries = 0; tries < 50 && me_ < 0; ++tries) {
        for (int i = 0; i < o_.hosts && me_ < 0; ++i)
            if (TryLock(AliveLock(i))) me_ = i;
        if (me_ < 0) platform::SleepMs(20);
    }
    if (me_ < 0) {
        Unlock(kRosterLock);
        throw AdminError(W("τρέχουν ήδη ", "already ") + std::to_string(o_.hosts) +
                         W(" δοκιμές σε αυτόν τον κατάλογο", " runs are testing this directory"));
    }
    bool others = false;
    for (int j = 0; j < kMaxRuns && !others; ++j)
        if (j != me_) others = HeldElsewhere(AliveLock(j));
    std::array<std::uint8_t, kTurnSize> t{};
    if (!others) {
        // The first run of a test: a new session, nothing left of the last.
        session_ = std::random_device{}() | 1u;
        std::vector<std::uint8_t> zero(kFileSize - kSlotSize * kMaxRuns, 0);
        Write(kSlotSize * kMaxRuns, zero.data(), static_cast<std::uint16_t>(zero.size()));
        WriteTurn(0, false);
    } else {
        Read(kTurnAt, t.data(), kTurnSize);
        session_ = Get32(&t[12]);
    }
    std::array<std::uint8_t, kSlotSize> slot{};
    std::memcpy(slot.data(), "VCST", 4);
    Put32(&slot[4], static_cast<std::uint32_t>(::getpid()));
    Put32(&slot[12], session_);
    ::gethostname(reinterpret_cast<char*>(&slot[16]), kSlotSize - 17);
    Write(me_ * kSlotSize, slot.data(), kSlotSize);
    // Others looking at this run's turn locks hold them for a moment.
    if (!TakeBy(TurnLock(me_, 0), Clock::now() + std::chrono::seconds(o_.waitSeconds))) {
        Unlock(kRosterLock);
        throw AdminError(
            W("το κλείδωμα σειράς της δοκιμής δεν ελευθερώθηκε", "the turn lock of the test was never let go"));
    }
    parity_ = 0;
    WriteOwn();
    Unlock(kRosterLock);
}

// Every run holds the lock of its slot. A slot whose heartbeat goes on while
// its lock can be taken here belongs to a run that holds it elsewhere: the
// locks do not reach from host to host.
bool Run::WaitForOthers() {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(o_.waitSeconds);
    std::vector<std::uint32_t> beats(o_.hosts, 0);
    std::vector<int> freeButBeating(o_.hosts, 0);
    std::uint32_t beat = 0;
    Clock::time_point nextBeat = Clock::now();
    for (;;) {
        int alive = 1;
        for (int j = 0; j < o_.hosts; ++j) {
            if (j == me_) continue;
            if (HeldElsewhere(AliveLock(j))) {
                ++alive;
                continue;
            }
            std::array<std::uint8_t, kSlotSize> slot{};
            Read(j * kSlotSize, slot.data(), kSlotSize);
            const std::uint32_t b = Get32(&slot[8]);
            if (std::memcmp(slot.data(), "VCST", 4) == 0 && Get32(&slot[12]) == session_ && b != beats[j]) {
                if (beats[j] != 0 && ++freeButBeating[j] >= 3) exclusive_ = false;
                beats[j] = b;
            }
        }
        lastAlive_ = alive;
        if (alive == o_.hosts) return true;
        if (!exclusive_ || Clock::now() > deadline) return false;
        if (Clock::now() >= nextBeat) {
            std::uint8_t b[4];
            Put32(b, ++beat);
            Write(me_ * kSlotSize + 8, b, 4);
            nextBeat = Clock::now() + std::chrono::milliseconds(100);
        }
        platform::SleepMs(20);
    }
}

Turn Run::ReadTurn() {
    std::array<std::uint8_t, kTurnSize> t{};
    Read(kTurnAt, t.data(), kTurnSize);
    Turn r;
    r.counter = Get32(&t[0]);
    r.writer = static_cast<std::uint16_t>(t[4] | t[5] << 8);
    r.stop = t[6] != 0;
    r.session = Get32(&t[12]);
    r.whole = Get32(&t[8]) == TurnCheck(r.counter, r.writer, r.stop, r.session);
    return r;
}

void Run::WriteTurn(std::uint32_t counter, bool stop) {
    if (counter > 0) {
        std::vector<std::uint8_t> p(PayloadLength(counter));
        for (std::size_t j = 0; j < p.size(); ++j) p[j] = PayloadByte(counter, session_, j);
        Write(PayloadAt(counter), p.data(), static_cast<std::uint16_t>(p.size()));
    }
    std::array<std::uint8_t, kTurnSize> t{};
    const std::uint16_t writer = static_cast<std::uint16_t>(me_);
    Put32(&t[0], counter);
    t[4] = static_cast<std::uint8_t>(writer);
    t[5] = static_cast<std::uint8_t>(writer >> 8);
    t[6] = stop ? 1 : 0;
    Put32(&t[8], TurnCheck(counter, writer, stop, session_));
    Put32(&t[12], session_);
    Write(kTurnAt, t.data(), kTurnSize);
}

void Run::WriteOwn() {
    std::uint8_t b[5];
    Put32(b, ++own_);
    b[4] = static_cast<std::uint8_t>(me_ + 1);
    Write(kOwnAt + 5 * me_, b, 5);
}

// The turn order is kept by locks alone: a run that has taken k turns holds
// turn lock k mod 2 of its own (taking the next before letting the last
// go). Run 0 takes turn k when the last run has taken k; any other run when
// the one before it has taken k + 1.
bool Run::WaitForPredecessor(int k) {
    const int pred = (me_ + o_.hosts - 1) % o_.hosts;
    const int want = me_ == 0 ? k % 2 : (k + 1) % 2;
    for (;;) {
        if (!HeldElsewhere(TurnLock(pred, 1 - want))) {
            if (HeldElsewhere(TurnLock(pred, want))) return true;
            if (!HeldElsewhere(AliveLock(pred))) {  // it has ended
                // After its last turn, the one that passed the stop on: this
                // run's turn is there to take (the one before may leave
                // before this run has seen it hold its turn lock).
                if (StopTurnIsMine(k)) return true;
                predEnded_ = true;
                return false;
            }
        }
        if (Clock::now() > hardDeadline_) {
            cutShort_ = true;
            return false;
        }
        sched_yield();
    }
}

std::uint32_t Run::TurnNumber(int k) const {
    return static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(o_.hosts) + static_cast<std::uint32_t>(me_);
}

bool Run::StopTurnIsMine(int k) {
    if (!TakeBy(kDataLock, hardDeadline_)) return false;
    const Turn t = ReadTurn();
    Unlock(kDataLock);
    const std::uint32_t expected = TurnNumber(k);
    return t.whole && t.session == session_ && t.counter == expected && t.stop;
}

void Run::OneTurn(int k) {
    if (!TakeBy(kDataLock, hardDeadline_)) {
        cutShort_ = true;
        ended_ = true;
        return;
    }
    const std::uint32_t expected = TurnNumber(k);
    const Turn t = ReadTurn();
    bool fresh = t.whole && t.session == session_ && t.counter == expected;
    if (fresh && expected > 0) {
        std::vector<std::uint8_t> p(PayloadLength(expected));
        fresh = Read(PayloadAt(expected), p.data(), static_cast<std::uint16_t>(p.size()));
        for (std::size_t j = 0; j < p.size() && fresh; ++j) fresh = p[j] == PayloadByte(expected, session_, j);
    }
    // This run's own bytes, written while the others took their turns,
    // beside theirs: anything else there is a write of this run lost.
    std::uint8_t own[5];
    if (!Read(kOwnAt + 5 * me_, own, 5))
        fresh = false;
    else if (Get32(own) != own_ || own[4] != me_ + 1)
        ++lost_;
    ++reads_;
    if (!fresh) {
        ++stale_;
        if (firstStale_.empty())
            firstStale_ = W("στη σειρά ", "turn ") + std::to_string(expected) +
                          W(" διαβάστηκε η σειρά ", " read turn ") + std::to_string(t.counter) +
                          (t.whole ? "" : W(" (με λάθος έλεγχο)", " (with a wrong check)"));
    }
    // Who holds the data lock, from here to the end of the turn (written
    // after the reads: a write first would make some clients look again).
    std::uint8_t holder[4];
    Put32(holder, static_cast<std::uint32_t>(me_ + 1));
    Write(kHolderAt, holder, 4);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    const bool stop = (me_ == 0 && elapsed >= o_.seconds) || (fresh && t.stop);
    WriteTurn(expected + 1, stop);
    std::uint8_t still[4];
    Read(kHolderAt, still, 4);
    if (Get32(still) != static_cast<std::uint32_t>(me_ + 1)) exclusive_ = false;
    Unlock(kDataLock);
    const int next = 1 - parity_;
    if (!TakeBy(TurnLock(me_, next), hardDeadline_)) {
        cutShort_ = true;
        ended_ = true;
        return;
    }
    Unlock(TurnLock(me_, parity_));
    parity_ = next;
    ++turns_;
    if (stop) ended_ = true;
}

void Run::TakeTurns() {
    start_ = Clock::now();
    hardDeadline_ = start_ + std::chrono::seconds(o_.seconds + 60);
    const long callsBefore = lockCalls_;
    std::vector<std::uint8_t> look(kOwnAt - kPayloadAt);
    std::array<std::uint8_t, kTurnSize> turn{};
    for (int k = 0; !ended_; ++k) {
        WriteOwn();  // while the others take their turns
        // A look at the file outside the lock, as a workstation browsing
        // records does: a host that keeps what it read answers the next
        // reads, under the lock, from it.
        Read(kTurnAt, turn.data(), kTurnSize);
        Read(kPayloadAt, look.data(), static_cast<std::uint16_t>(look.size()));
        if (!WaitForPredecessor(k)) break;
        OneTurn(k);
    }
    turnSeconds_ = std::chrono::duration<double>(Clock::now() - start_).count();
    turnLockCalls_ = lockCalls_ - callsBefore;
}

void Run::Leave() {
    if (h_ == 0) return;
    bool others = false;
    if (me_ >= 0 && TakeBy(kRosterLock, Clock::now() + std::chrono::seconds(5))) {
        for (int j = 0; j < kMaxRuns && !others; ++j)
            if (j != me_) others = HeldElsewhere(AliveLock(j));
        std::array<std::uint8_t, kSlotSize> slot{};
        std::uint16_t done = 0;
        platform::OsWrite(h_, slot.data(), me_ * kSlotSize, done, kSlotSize);
        Unlock(kRosterLock);
    }
    platform::OsClose(h_);
    // The last run out takes the file away; one still open keeps it.
    if (!others) platform::OsDelete(path_);
}

int Run::Go() {
    OpenFile();
    Register();
    foundAll_ = WaitForOthers();
    if (foundAll_ && exclusive_) TakeTurns();
    Leave();
    return Verdict();
}

std::string Rate(double v) {
    char b[32];
    std::snprintf(b, sizeof b, v >= 100 ? "%.0f" : "%.1f", v);
    return b;
}

// What to change, by the file system, when the locks or the data did not hold.
std::string Advice(const platform::FileSystemInfo& fs, bool buffered, bool locksHeld) {
    if (buffered)
        return W(
            "έτσι δουλεύει η είσοδος/έξοδος των τοπικών δίσκων· στον κοινόχρηστο κατάλογο το πρόγραμμα "
            "χρησιμοποιεί τη δική του (δοκιμάστε χωρίς --buffered)",
            "this is the local disks' I/O; on a shared directory the program uses its own (try without "
            "--buffered)");
    if (!fs.network)
        return W(
            "ο κατάλογος είναι σε τοπικό δίσκο: οι άλλοι υπολογιστές δεν τον βλέπουν· δώστε τον κατάλογο του "
            "κοινόχρηστου δίσκου",
            "the directory is on a local disk, which the other hosts do not see: give the directory of the "
            "share");
    const std::string guide = W(" (δείτε docs/network-shares.md)", " (see docs/network-shares.md)");
    if (fs.type == "fuse.glusterfs")
        return (locksHeld ? W("GlusterFS: μην προσαρτάτε με --kernel-writeback-cache=yes· αφήστε "
                              "performance.strict-o-direct και network.remote-dio στις προεπιλογές, ή ορίστε gluster "
                              "volume set ΤΟΜΟΣ performance.quick-read off",
                              "GlusterFS: do not mount with --kernel-writeback-cache=yes; leave "
                              "performance.strict-o-direct and network.remote-dio at their defaults, or set gluster "
                              "volume set VOLUME performance.quick-read off")
                          : W("GlusterFS: ο τόμος πρέπει να έχει το features/locks (προεπιλογή)· μην προσαρτάτε με "
                              "ρυθμίσεις που κρατούν τα κλειδώματα τοπικά",
                              "GlusterFS: the volume needs features/locks (the default); do not mount with settings "
                              "that keep locks on the host")) +
               guide;
    if (fs.type == "nfs" || fs.type == "nfs4")
        return W("NFS: προσάρτηση χωρίς nolock, με local_lock=none· για NFS v3 ενεργά rpcbind και rpc-statd σε "
                 "διακομιστή και σταθμούς· για NFS v4 ανοιχτή η θύρα 2049",
                 "NFS: mount without nolock, with local_lock=none; for NFS v3 rpcbind and rpc-statd running on the "
                 "server and the workstations; for NFS v4 port 2049 open") +
               guide;
    if (fs.type == "cifs" || fs.type == "smb3")
        return W("SMB/CIFS: προσάρτηση χωρίς nobrl, με cache=strict (προεπιλογή) ή cache=none· στον Samba "
                 "locking = yes και posix locking = yes",
                 "SMB/CIFS: mount without nobrl, with cache=strict (the default) or cache=none; on Samba "
                 "locking = yes and posix locking = yes") +
               guide;
    if (fs.type.rfind("fuse", 0) == 0)
        return W("το σύστημα αρχείων " + fs.name +
                     " πρέπει να στέλνει τα κλειδώματα POSIX στον διακομιστή και "
                     "να δέχεται O_DIRECT· αλλιώς χρησιμοποιήστε NFS, SMB/CIFS ή GlusterFS",
                 "the file system " + fs.name +
                     " must send POSIX locks to the server and take O_DIRECT; or use "
                     "NFS, SMB/CIFS or GlusterFS") +
               guide;
    return W(fs.name +
                 ": τα κλειδώματα POSIX πρέπει να φτάνουν στον διακομιστή και η ανάγνωση με O_DIRECT να μην "
                 "περνά από τοπική προσωρινή μνήμη",
             fs.name +
                 ": POSIX locks must reach the server and reads with O_DIRECT must not be answered from a "
                 "local cache") +
           guide;
}

int Run::Verdict() {
    const platform::FileSystemInfo& fs = fs_;
    const bool complete = foundAll_ && exclusive_ && !cutShort_ && (!predEnded_ || stale_ > 0) && reads_ > 0;
    const bool dataHeld = stale_ == 0 && lost_ == 0;
    const bool ok = complete && dataHeld;
    const std::string yes = W("ναι", "yes"), no = W("όχι", "no");
    std::string out = "share-test: " + dir_ + " (" +
                      (fs.network ? fs.name + ", " + fs.mountPoint : W("τοπικός δίσκος", "local disk")) + ")" +
                      (o_.buffered ? W(", έλεγχος με την είσοδο/έξοδο των τοπικών δίσκων (--buffered)",
                                       ", control run with the local disks' I/O (--buffered)")
                                   : "") +
                      "\n";
    char host[64] = "";
    ::gethostname(host, sizeof host - 1);
    out += W("σταθμός ", "station ") + std::to_string(me_ + 1) + W(" από ", " of ") + std::to_string(o_.hosts) + ": " +
           host + ", pid " + std::to_string(::getpid()) + "\n";
    if (!foundAll_ && exclusive_)
        out += W("βρέθηκαν ", "found ") + std::to_string(lastAlive_) + W(" από ", " of ") + std::to_string(o_.hosts) +
               W(" δοκιμές μέσα σε ", " runs within ") + std::to_string(o_.waitSeconds) +
               W(" δευτερόλεπτα", " seconds") + "\n";
    out += W("κλειδώματα αποκλειστικά μεταξύ σταθμών: ", "locks exclusive between stations: ") +
           (!exclusive_ ? no
            : foundAll_ ? yes
                        : W("άγνωστο (δεν βρέθηκαν όλες οι δοκιμές)", "unknown (not every run was found)")) +
           "\n";
    if (reads_ > 0) {
        out += W("δεδομένα συνεπή κάτω από τα κλειδώματα: ", "data coherent under the locks: ") +
               (stale_ == 0 ? yes : no) + W(" (παλιές αναγνώσεις: ", " (stale reads: ") + std::to_string(stale_) +
               W(" από ", " of ") + std::to_string(reads_) +
               (firstStale_.empty() ? "" : W("· πρώτη: ", "; first: ") + firstStale_) + ")\n";
        out += W("χαμένες εγγραφές: ", "lost writes: ") + std::to_string(lost_) + "\n";
        const double secs = turnSeconds_ > 0 ? turnSeconds_ : 1;
        out += W("κύκλοι κλειδώματος: ", "lock round trips: ") + Rate(static_cast<double>(turnLockCalls_) / secs) +
               W(" ανά δευτερόλεπτο (σειρές όλων των σταθμών: ", " per second (turns of all stations: ") +
               Rate(static_cast<double>(turns_) * o_.hosts / secs) + W(" ανά δευτερόλεπτο)", " per second)") + "\n";
    }
    if (cutShort_)
        out += W("η δοκιμή δεν τελείωσε στον χρόνο της: κάποιος σταθμός κόλλησε",
                 "the test did not end in time: a station hung") +
               "\n";
    else if (predEnded_ && stale_ == 0)
        out += W("η δοκιμή δεν τελείωσε: ο προηγούμενος σταθμός σταμάτησε νωρίτερα",
                 "the test did not end: the station before this one stopped early") +
               "\n";
    if (ok) {
        out += W("αποτέλεσμα: ο κατάλογος μοιράζεται με ασφάλεια", "verdict: the directory is safe to share") + "\n";
    } else {
        out += W("αποτέλεσμα: ο κατάλογος ΔΕΝ μοιράζεται με ασφάλεια", "verdict: the directory is NOT safe to share") +
               "\n";
        if (!fs.problem.empty()) out += Utf8(fs.problem) + "\n";
        if (!exclusive_ || !dataHeld || (!foundAll_ && fs.network))
            out += W("τι να αλλάξετε: ", "what to change: ") + Advice(fs, o_.buffered, exclusive_) + "\n";
    }
    std::fputs(platform::LocaleText(out).c_str(), stdout);
    return ok ? 0 : 1;
}

}  // namespace

int ShareTest(const std::string& dir, const ShareTestOptions& options) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    struct stat st;
    if (::stat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw AdminError(W("ο κατάλογος ", "the directory ") + dir + W(" δεν υπάρχει", " does not exist"));
    // The test works as a workstation of multi-user mode, whatever TASK says.
    if (!MultiUser()) {
        Core().multiUser = true;
        Core().workstationNumber = 0;
        Core().sharedOpenMode = platform::kShareDenyNone;
        Core().exclusiveOpenMode = platform::kShareExclusive;
    }
    platform::UseLocalPathEverywhere(options.buffered);
    int rc = 1;
    try {
        Run run(d, options, platform::FileSystemOf(d));
        rc = run.Go();
    } catch (...) {
        platform::UseLocalPathEverywhere(false);
        throw;
    }
    platform::UseLocalPathEverywhere(false);
    return rc;
}

}  // namespace vc::admin
