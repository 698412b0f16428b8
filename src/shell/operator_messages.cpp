#include "shell/operator_messages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"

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

bool Done(const std::uint8_t* s, std::int32_t todayNumber) {
    if (!PackedDateValid(DateOf(s)) || s[slot::kRecipients] == 0) return true;
    if (!Dated(s)) return false;
    const bool allReceived = (s[slot::kRecipients] & ~s[slot::kReceived] & 0xFF) == 0;
    return allReceived || PackedDayNumber(DateOf(s)) < todayNumber - 3;
}
}  // namespace

void PutMessageSlot(std::uint8_t* record, int index, const MessageSlot& m) {
    std::uint8_t* s = record + index * kSlotSize;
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
    if (Dated(s)) return PackedDayNumber(DateOf(s)) <= PackedDayNumber(today) && (s[slot::kReceived] & bit) == 0;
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
    std::stable_sort(kept.begin(), kept.end(), [](const SlotBytes& a, const SlotBytes& b) {
        const auto ka = std::make_pair(PackedDayNumber(DateOf(a.data())), TimeOf(a.data()));
        const auto kb = std::make_pair(PackedDayNumber(DateOf(b.data())), TimeOf(b.data()));
        return ka < kb;
    });
    std::vector<std::uint8_t> out(kMessageRecordSize, 0);
    for (std::size_t i = 0; i < kept.size(); ++i) std::memcpy(out.data() + i * kSlotSize, kept[i].data(), kSlotSize);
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
    return TidyMessageRecord(record, today) || changed;
}

}  // namespace vc::shell
