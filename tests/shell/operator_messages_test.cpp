/*
 * Checks the rules for operator messages on a record in memory, with no file or screen.
 * PutMessageSlot fills slots, DeliverMessages hands the slots due for one operator to a callback,
 * and TidyMessageRecord clears spent or bad slots and sorts the rest. A dated message is shown
 * once to each recipient and then removed; a weekly reminder stays and returns on its weekday.
 * Date and time are passed in, so the results do not depend on the real clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/bytes.h"
#include "core/cp737.h"
#include "shell/operator_messages.h"

namespace vc::shell {
namespace {

// Day in bits 0 to 4, month in bits 5 to 8, years since 1900 above them. 16/3/2015 is 16 + 96 +
// 58880 = 58992. With the year on top, a later date is also a larger number.
constexpr std::uint16_t Date(int d, int m, int y) {
    return static_cast<std::uint16_t>(d | (m << 5) | ((y - 1900) << 9));
}
constexpr std::uint16_t kMonday = Date(16, 3, 2015);

struct Record {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kMessageRecordSize, 0);
    std::uint8_t* data() { return bytes.data(); }
    // A slot is in use when its first 16 bits are not zero.
    int Count() const {
        int n = 0;
        for (int i = 0; i < kSlotsPerRecord; ++i)
            if (GetU16(bytes.data(), i * kSlotSize) != 0) ++n;
        return n;
    }
};

// Delivers to operator op and gives the texts shown.
std::vector<std::string> Deliver(Record& r, int op, std::uint16_t today, std::uint16_t now = 600) {
    // Collects the texts in the order of delivery. The default now of 600 is 10:00. Delivery
    // changes r, so repeated calls on one record build on each other.
    std::vector<std::string> shown;
    DeliverMessages(r.data(), op, today, now,
                    [&](const std::uint8_t* s) { shown.push_back(GetMessageSlot(s, 0).text); });
    return shown;
}

TEST(OperatorMessages, DatedMessageShownOnceToEachRecipientThenRemoved) {
    Record r;
    // Bit n of the mask stands for operator n, so 0b0110 names operators 1 and 2. The date is two
    // days before kMonday: a message already past its day is still delivered.
    PutMessageSlot(r.data(), 5, {Date(14, 3, 2015), 0, false, true, 0b0110, 0, "meeting"});
    // Dated after kMonday, so it is neither shown to operator 1 nor removed, only moved up from
    // slot 9.
    PutMessageSlot(r.data(), 9, {Date(20, 3, 2015), 0, false, true, 0b0010, 0, "later"});
    EXPECT_EQ(Deliver(r, 1, kMonday), std::vector<std::string>{"meeting"});
    EXPECT_TRUE(Deliver(r, 1, kMonday).empty()) << "seen already";
    EXPECT_TRUE(Deliver(r, 3, kMonday).empty()) << "not a recipient";
    EXPECT_EQ(r.Count(), 2);
    EXPECT_EQ(Deliver(r, 2, kMonday), std::vector<std::string>{"meeting"});
    EXPECT_EQ(r.Count(), 1) << "every recipient has it";
    EXPECT_EQ(GetMessageSlot(r.data(), 0).text, "later") << "kept slots come first";
}

TEST(OperatorMessages, UnreadDatedMessageLeavesFourDaysAfterItsDate) {
    Record r;
    PutMessageSlot(r.data(), 0, {Date(10, 3, 2015), 0, false, true, 0b1000, 0, "old"});
    // Three days after its date the unread message stays, and false says nothing was changed; on
    // the fourth day it goes.
    EXPECT_FALSE(TidyMessageRecord(r.data(), Date(13, 3, 2015)));
    EXPECT_EQ(r.Count(), 1);
    EXPECT_TRUE(TidyMessageRecord(r.data(), Date(14, 3, 2015)));
    EXPECT_EQ(r.Count(), 0);
    // The slot is cleared in full, text included, not just marked free.
    for (auto b : r.bytes) ASSERT_EQ(b, 0);
}

TEST(OperatorMessages, WeeklyReminderOnItsWeekdayUntilItsTime) {
    Record r;
    // 2 March 2015 is a Monday, and the weekday of this date decides when the reminder returns.
    // Time 0 means the whole day.
    PutMessageSlot(r.data(), 0, {Date(2, 3, 2015), 0, false, false, 0b0001, 0, "every monday"});
    PutMessageSlot(r.data(), 1, {Date(2, 3, 2015), 10 * 60, false, false, 0b0001, 0, "monday 10:00"});
    // The time is the last minute of showing: at 10:00 the second reminder still appears, at 11:00
    // it does not. On Tuesday neither does, and on the next Monday both are back.
    struct Case {
        std::uint16_t today, now;
        std::vector<std::string> shown;
    } cases[] = {
        {kMonday, 9 * 60, {"every monday", "monday 10:00"}},
        {kMonday, 9 * 60, {"every monday", "monday 10:00"}},  // at every login
        {kMonday, 10 * 60, {"every monday", "monday 10:00"}},
        {kMonday, 11 * 60, {"every monday"}},
        {Date(17, 3, 2015), 9 * 60, {}},
        {Date(23, 3, 2015), 8 * 60, {"every monday", "monday 10:00"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Deliver(r, 0, c.today, c.now), c.shown) << c.today << " " << c.now;
    EXPECT_EQ(r.Count(), 2) << "reminders stay";
}

TEST(OperatorMessages, TidyEmptiesBadSlotsAndOrdersByDateAndTime) {
    Record r;
    PutMessageSlot(r.data(), 0, {Date(15, 3, 2015), 600, false, true, 1, 0, "c"});
    // 31 February is no real date, and the next slot has an empty recipient mask; tidying clears
    // both.
    PutMessageSlot(r.data(), 3, {Date(31, 2, 2015), 0, false, true, 1, 0, "bad date"});
    PutMessageSlot(r.data(), 7, {Date(15, 3, 2015), 0, false, false, 0, 0, "nobody"});
    PutMessageSlot(r.data(), 8, {Date(15, 3, 2015), 500, false, true, 1, 0, "b"});
    // Two weeks old but kept, because it is a weekly reminder. Its date puts it first; c and b
    // share a date, so their times, 600 and 500, put b before c.
    PutMessageSlot(r.data(), 63, {Date(1, 3, 2015), 0, false, false, 1, 0, "a"});
    EXPECT_TRUE(TidyMessageRecord(r.data(), kMonday));
    ASSERT_EQ(r.Count(), 3);
    EXPECT_EQ(GetMessageSlot(r.data(), 0).text, "a");
    EXPECT_EQ(GetMessageSlot(r.data(), 1).text, "b");
    EXPECT_EQ(GetMessageSlot(r.data(), 2).text, "c");
    EXPECT_FALSE(TidyMessageRecord(r.data(), kMonday)) << "a tidy record stays as it is";
}

TEST(OperatorMessages, BoxTextNamesDateTimeAndUrgency) {
    Record r;
    // 9 * 60 + 5 minutes are shown as 09:05. In the slot below, time 0 leaves the time out of the
    // heading.
    PutMessageSlot(r.data(), 0, {Date(16, 3, 2015), 9 * 60 + 5, true, true, 1, 0, "call"});
    PutMessageSlot(r.data(), 1, {Date(16, 3, 2015), 0, false, true, 1, 0, "note"});
    EXPECT_EQ(MessageBoxText(r.data()), "Ημερομηνία : 16/03/15   Ωρα : 09:05   (ΕΠΕΙΓΟΝ)||call"_cp.str());
    EXPECT_EQ(MessageBoxText(r.data() + kSlotSize), "Ημερομηνία : 16/03/15||note"_cp.str());
}

}  // namespace
}  // namespace vc::shell
