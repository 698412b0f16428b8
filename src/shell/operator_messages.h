// Operator messages: the installation-wide record file GALARMS of the base
// directory, 8 records of 64 slots of 64 bytes, dated messages and weekly
// reminders for the operators 0 to 7.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vc::shell {

inline constexpr std::string_view kMessagesFile = "GALARMS";
inline constexpr int kMessageRecords = 8;
inline constexpr int kSlotsPerRecord = 64;
inline constexpr std::size_t kSlotSize = 64;
inline constexpr std::size_t kMessageRecordSize = kSlotsPerRecord * kSlotSize;

namespace slot {
inline constexpr std::size_t kDate = 0;
inline constexpr std::size_t kTime = 2;
inline constexpr std::size_t kUrgent = 4;
inline constexpr std::size_t kKind = 5;  // not 0: dated; 0: weekly
inline constexpr std::size_t kRecipients = 6;
inline constexpr std::size_t kReceived = 7;
inline constexpr std::size_t kText = 8;  // string[55]
}  // namespace slot

struct MessageSlot {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    bool urgent = false;
    bool dated = true;
    std::uint8_t recipients = 0;
    std::uint8_t received = 0;
    std::string text;
};
void PutMessageSlot(std::uint8_t* record, int index, const MessageSlot& m);
MessageSlot GetMessageSlot(const std::uint8_t* record, int index);

// Whether the slot is due now for operator `op` (today packed, now in
// minutes since midnight).
bool MessageDue(const std::uint8_t* slotBytes, int op, std::uint16_t today, std::uint16_t now);

// The box text of a message: date, time when it has one, the urgent mark,
// then the text after an empty line.
std::string MessageBoxText(const std::uint8_t* slotBytes);

// Empties the slots that are done with and orders the rest by date and time,
// the empty ones last and all zero. Gives whether a byte changed.
bool TidyMessageRecord(std::uint8_t* record, std::uint16_t today);

// Goes through the record's slots: every slot due for `op` is marked
// received by it and handed to `show`, then the record is tidied. Gives
// whether a byte changed.
bool DeliverMessages(std::uint8_t* record, int op, std::uint16_t today, std::uint16_t now,
                     const std::function<void(const std::uint8_t* slotBytes)>& show);

// Shows the logged-in operator the messages due today, one box each.
void ShowOperatorMessages();

// The message file of the base directory with its 8 records empty; the
// record file status (0 when made).
int CreateMessagesFile();
// Writes record n (1 to 8) of the message file whole; the status.
int WriteMessageRecord(int n, const std::uint8_t* record);

}  // namespace vc::shell
