/*
 * Keeps the operators' messages in a shared record file and hands them out to whoever is logged
 * in. ShowOperatorMessages walks the records; for each, TakeDueMessages locks, reads, runs
 * DeliverMessages and writes back, and the boxes appear only after the lock is released.
 * MessageDue decides who sees a slot, and Done, through TidyMessageRecord, when it disappears. One
 * bit per operator links them: recipients says who should get a message, received who has had it.
 */
#include "shell/operator_messages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "console/message_box.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/file_create.h"
#include "records/uf_file.h"
#include "shell/shell_files.h"

namespace vc::shell {

namespace {
bool PackedDateValid(std::uint16_t d) {
    return dialogs::IsValidDate(dialogs::DateDay(d), dialogs::DateMonth(d), dialogs::DateYear(d) + 1900);
}
std::int32_t PackedDayNumber(std::uint16_t d) { return dialogs::DayNumber(d); }

const std::uint8_t* Slot(const std::uint8_t* record, int i) { return record + i * kSlotSize; }

bool Dated(const std::uint8_t* s) { return s[slot::kKind] != 0; }
std::uint16_t DateOf(const std::uint8_t* s) { return GetU16(s, slot::kDate); }
std::uint16_t TimeOf(const std::uint8_t* s) { return GetU16(s, slot::kTime); }

// A slot with an impossible date or no recipients counts as empty, which covers an all-zero one. A
// valid weekly reminder is never done. Dated messages go when all recipients have them, or when
// more than three days old: with today's number 100, 97 stays and 96 goes, received or not.
bool Done(const std::uint8_t* s, std::int32_t todayNumber) {
    if (!PackedDateValid(DateOf(s)) || s[slot::kRecipients] == 0) return true;
    if (!Dated(s)) return false;
    // Recipients 5 with received 1 leaves 4, the bit of operator 2, so the message is still
    // waiting for that operator.
    const bool allReceived = (s[slot::kRecipients] & ~s[slot::kReceived] & 0xFF) == 0;
    return allReceived || PackedDayNumber(DateOf(s)) < todayNumber - 3;
}
}  // namespace

void PutMessageSlot(std::uint8_t* record, int index, const MessageSlot& m) {
    std::uint8_t* s = record + index * kSlotSize;
    // Clears the slot so that no byte of an earlier message stays in it, since TidyMessageRecord
    // compares and copies whole slots.
    std::memset(s, 0, kSlotSize);
    PutU16(s, slot::kDate, m.date);
    PutU16(s, slot::kTime, m.time);
    s[slot::kUrgent] = m.urgent ? 1 : 0;
    s[slot::kKind] = m.dated ? 1 : 0;
    s[slot::kRecipients] = m.recipients;
    s[slot::kReceived] = m.received;
    PutPStr(s, slot::kText, 55, m.text);
}

MessageSlot GetMessageSlot(const std::uint8_t* record, int index) {
    const std::uint8_t* s = Slot(record, index);
    MessageSlot m;
    m.date = DateOf(s);
    m.time = TimeOf(s);
    m.urgent = s[slot::kUrgent] != 0;
    m.dated = Dated(s);
    m.recipients = s[slot::kRecipients];
    m.received = s[slot::kReceived];
    m.text = std::string(GetPStr(s, slot::kText, 55));
    return m;
}

bool MessageDue(const std::uint8_t* s, int op, std::uint16_t today, std::uint16_t now) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (op & 7));
    if (!PackedDateValid(DateOf(s)) || (s[slot::kRecipients] & bit) == 0) return false;
    // A dated message stays due after its date until this operator's received bit is set; its time
    // plays no part here.
    if (Dated(s)) return PackedDayNumber(DateOf(s)) <= PackedDayNumber(today) && (s[slot::kReceived] & bit) == 0;
    // A weekly reminder uses its date only for the weekday, through the remainder by 7, and
    // ignores the received bit, so it can return at each login that day. A time limits it: set for
    // 600 (10:00), it is due at 590 but not at 601.
    const bool timeOk = TimeOf(s) == 0 || TimeOf(s) >= now;
    return timeOk && PackedDayNumber(DateOf(s)) % 7 == PackedDayNumber(today) % 7;
}

std::string MessageBoxText(const std::uint8_t* s) {
    std::string t = "Ημερομηνία : "_cp.str() + dialogs::DateToText(DateOf(s), false);
    if (TimeOf(s) != 0) t += "   Ωρα : "_cp.str() + dialogs::TimeToText(TimeOf(s));
    if (s[slot::kUrgent] != 0) t += "   (ΕΠΕΙΓΟΝ)"_cp;
    t += "||";
    t += GetPStr(s, slot::kText, 55);
    return t;
}

bool TidyMessageRecord(std::uint8_t* record, std::uint16_t today) {
    const std::int32_t todayNumber = PackedDayNumber(today);
    using SlotBytes = std::array<std::uint8_t, kSlotSize>;
    std::vector<SlotBytes> kept;
    for (int i = 0; i < kSlotsPerRecord; ++i) {
        const std::uint8_t* s = Slot(record, i);
        if (Done(s, todayNumber)) continue;
        SlotBytes b;
        std::memcpy(b.data(), s, kSlotSize);
        kept.push_back(b);
    }
    // The sort is stable, so messages with the same day and time keep their order.
    std::stable_sort(kept.begin(), kept.end(), [](const SlotBytes& a, const SlotBytes& b) {
        const auto ka = std::make_pair(PackedDayNumber(DateOf(a.data())), TimeOf(a.data()));
        const auto kb = std::make_pair(PackedDayNumber(DateOf(b.data())), TimeOf(b.data()));
        return ka < kb;
    });
    std::vector<std::uint8_t> out(kMessageRecordSize, 0);
    for (std::size_t i = 0; i < kept.size(); ++i) std::memcpy(out.data() + i * kSlotSize, kept[i].data(), kSlotSize);
    // Reports a change only when bytes differ, which lets TakeDueMessages skip the write for a
    // record already in order.
    if (std::memcmp(out.data(), record, kMessageRecordSize) == 0) return false;
    std::memcpy(record, out.data(), kMessageRecordSize);
    return true;
}

bool DeliverMessages(std::uint8_t* record, int op, std::uint16_t today, std::uint16_t now,
                     const std::function<void(const std::uint8_t* slotBytes)>& show) {
    bool changed = false;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (op & 7));
    for (int i = 0; i < kSlotsPerRecord; ++i) {
        std::uint8_t* s = record + i * kSlotSize;
        if (!MessageDue(s, op, today, now)) continue;
        if ((s[slot::kReceived] & bit) == 0) {
            s[slot::kReceived] |= bit;
            changed = true;
        }
        show(s);
    }
    // Tidying waits until the loop has ended, because it moves slots. It stands on the left of the
    // condition: with `changed` first, the short circuit would skip it whenever a message was
    // marked.
    return TidyMessageRecord(record, today) || changed;
}

namespace {
struct DueMessage {
    std::string text;
    bool urgent = false;
};

// Takes the messages of one record that are due, marks them received and
// tidies the record, all under the file's update lock; gives them to show.
// ok turns false when the record could not be read or written back.
std::vector<DueMessage> TakeDueMessages(records::UfHandle& h, records::UfDescriptor& d, int n, int op,
                                        std::uint16_t today, std::uint16_t now, bool& ok) {
    std::vector<DueMessage> due;
    std::vector<std::uint8_t> rec(kMessageRecordSize);
    // Held from the read to the write, so that two workstations marking the same record don't
    // overwrite each other's received bits.
    records::UfLockUpdate(h, d, true);
    const records::UfResult read = records::UfReadRec(h, d, n, rec.data(), rec.size(), false);
    ok = read.ok() || read.Is(records::kUfFree);
    if (ok) {
        // The texts are copied out because tidying moves the slots and `rec` ends with this
        // function.
        const bool changed = DeliverMessages(rec.data(), op, today, now, [&](const std::uint8_t* s) {
            due.push_back({MessageBoxText(s), s[slot::kUrgent] != 0});
        });
        if (changed) {
            // After a failed write the collected messages are still returned; the caller shows
            // them and then stops on ok.
            ok = records::UfWriteRec(h, d, n, rec.data(), rec.size(), false).ok();
        }
    }
    records::UfLockUpdate(h, d, false);
    return due;
}

std::string MessagesBase() { return WithSeparator(console::Sys().BaseDirectory()) + std::string(kMessagesFile); }
}  // namespace

int CreateMessagesFile() {
    if (const records::UfResult made = records::CreateDataFile(MessagesBase(), kMessageRecordSize, kMessageRecords);
        !made.ok())
        return made.status();
    records::UfHandle h = 0;
    records::UfDescriptor d;
    records::UfReset(h, d);
    records::UfResult s = records::UfOpen(h, d, records::OpenMode::kShared, MessagesBase(), records::kDataPart);
    if (!s.ok()) return s.status();
    const std::vector<std::uint8_t> empty(kMessageRecordSize, 0);
    // Zero records read as empty slots, because they have no recipients. The loop stops at the
    // first failure, and that status is returned after the close.
    for (int n = 0; n < kMessageRecords && s.ok(); ++n) {
        std::int32_t added = 0;
        s = records::UfAddRec(h, d, added, empty.data(), empty.size());
    }
    records::UfClose(h, d);
    return s.status();
}

// The buffer must hold the full 64 * 64 = 4096 bytes, and n isn't checked here.
int WriteMessageRecord(int n, const std::uint8_t* record) {
    records::UfHandle h = 0;
    records::UfDescriptor d;
    records::UfReset(h, d);
    if (const records::UfResult s =
            records::UfOpen(h, d, records::OpenMode::kShared, MessagesBase(), records::kDataPart);
        !s.ok())
        return s.status();
    const records::UfResult s = records::UfWriteRec(h, d, n, record, kMessageRecordSize, false);
    records::UfClose(h, d);
    return s.status();
}

void ShowOperatorMessages() {
    const auto clock = platform::LocalNow();
    // A clock this far back can't tell what is due, so nothing is shown or marked.
    if (clock.year <= 1990) return;
    const std::string base = MessagesBase();
    if (!platform::OsExists(records::UfFileName(base, records::kDataPart))) return;
    records::UfHandle h = 0;
    records::UfDescriptor d;
    records::UfReset(h, d);
    if (!records::UfOpen(h, d, records::OpenMode::kShared, base, records::kDataPart).ok()) return;
    const int level = console::Sys().AccessLevel();
    // Service operators have negative levels and get the messages of operator 0; unmapped, -1 & 7
    // would select the bit of operator 7 in MessageDue.
    const int op = level < 0 ? 0 : level;
    const std::uint16_t today = dialogs::PackDate(clock.day, clock.month, clock.year - 1900);
    const auto now = static_cast<std::uint16_t>(clock.hour * 60 + clock.minute);
    bool ok = true;
    for (int n = 1; ok && n <= kMessageRecords; ++n) {
        for (int i = 0; i < kSlotsPerRecord; ++i) console::StatusLine(console::kStatusSpinner, "", 0);
        for (const DueMessage& m : TakeDueMessages(h, d, n, op, today, now, ok)) {
            std::string text = m.text;
            if (m.urgent)
                for (int k = 0; k < 3; ++k) console::AlarmSound();
            console::MessageBox(text);
        }
    }
    records::UfClose(h, d);
}

}  // namespace vc::shell
