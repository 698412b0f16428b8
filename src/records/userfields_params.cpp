// Field-parameter files: 30-byte items, three of header (item 3 holds the
// number of field items at bytes 16-17), then the field items.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/bytes.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "core/labels.h"
#include "dialogs/text_pad.h"
#include "records/records_state.h"
#include "records/userfields_files.h"
#include "records/userfields_io.h"

namespace vc::records {

namespace {

using platform::FileHandle;
using userfields::ReadResult;
using Item = std::array<std::uint8_t, kFieldParamItemSize>;

constexpr std::size_t kItemsPerRead = 100;

// Reads the items of an open file in turn through a buffer of 100 items,
// each refill under the in-use lock.
class ItemReader {
public:
    ItemReader(FileHandle& h, std::uint32_t size) : h_(h), remaining_(size) {}

    // False at the end of the file, on a failed wait or a failed read.
    bool Next(Item& item) {
        // All counters start at 0, so the first call fills the buffer.
        if (used_ + kFieldParamItemSize > filled_ && !Refill()) return false;
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(used_), kFieldParamItemSize, item.begin());
        used_ += kFieldParamItemSize;
        return true;
    }

private:
    bool Refill() {
        const std::size_t chunk = std::min<std::size_t>(remaining_, buffer_.size());
        // A tail shorter than one item ends the reading. With a size of 3100 the first refill
        // takes 3000 bytes, the second 100, which give three items; the last 10 bytes are never
        // handed out.
        if (chunk < kFieldParamItemSize) return false;
        if (userfields::GuardedRead(h_, buffer_.data(), static_cast<std::int32_t>(offset_),
                                    static_cast<std::uint16_t>(chunk)) != ReadResult::Ok)
            return false;
        offset_ += chunk;
        remaining_ -= static_cast<std::uint32_t>(chunk);
        filled_ = chunk;
        used_ = 0;
        return true;
    }

    FileHandle& h_;
    std::uint32_t remaining_;
    std::size_t offset_ = 0, filled_ = 0, used_ = 0;
    std::array<std::uint8_t, kItemsPerRead * kFieldParamItemSize> buffer_{};
};

FieldListEntry EntryOf(const Item& item) {
    FieldListEntry e;
    e.name = std::string(GetPStr(item.data(), 0, 15));
    e.type = item[18];
    e.value = GetI16(item.data(), 24);
    e.byte26 = item[26];
    e.byte27 = item[27];
    return e;
}

// The names the users gave: 168 field names, then 112 accumulator names.
struct GivenNames {
    std::array<std::string, kFieldNameCount> fields;
    std::array<std::string, kAccumulatorCount> accumulators;
};

// Reads the names of one definition file into names (stride bytes apart,
// as many as fit); a missing file leaves them empty.
bool ReadGivenNames(std::string_view file, std::string_view title, std::string* names, std::size_t count,
                    std::size_t stride, std::uint32_t expectedSize, std::size_t oldStride, std::uint32_t oldSize) {
    FileHandle h = 0;
    const std::uint16_t err = platform::OsOpen(h, userfields::DefinitionPath(file), SharedOpenMode(), false);
    if (err == platform::kErrFileNotFound) return true;
    if (err != 0) {
        Records().ui.message(3, title, true);
        return false;
    }
    std::uint32_t size = 0;
    platform::OsSize(h, size);
    // An old FADDER.DAT is read as it is, without conversion: 19584 / 204 = 96 entries, and the
    // last 16 names stay empty.
    if (size == oldSize && size != expectedSize) stride = oldStride;
    // The largest request, 112 * 390 = 43680 bytes, still fits the 16-bit count of GuardedRead.
    const std::uint32_t want = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(count * stride));
    std::vector<std::uint8_t> buffer(want);
    const ReadResult r =
        want == 0 ? ReadResult::Ok : userfields::GuardedRead(h, buffer.data(), 0, static_cast<std::uint16_t>(want));
    platform::OsClose(h);
    if (r == ReadResult::WaitFailed) return false;
    // An entry cut off by the end of the file is left out. A failed read leaves the names empty
    // but still gives true, so the update goes on without them; a failed wait stops it.
    if (r == ReadResult::Ok)
        for (std::size_t i = 0; i < count && (i + 1) * stride <= want; ++i)
            names[i] = std::string(GetPStr(buffer.data(), i * stride, 15));
    return true;
}

// The prefix of a prefixed user-defined field: "Λεκ", or "Πρ1" to "Πρ4".
std::string PrefixOf(std::uint8_t kind) {
    if (kind == 1) return "Λεκ"_cp;
    if (kind >= 2 && kind <= 5) return std::string("Πρ"_cp) + std::to_string(kind - 1);
    return {};
}

// The name a field item takes, or empty when it keeps its own.
std::string GivenNameOf(const Item& item, const GivenNames& given) {
    // The number at bytes 16-17 is split by digits, its sign and last digit ignored: g is the
    // thousands, s the two digits between. For -3052, g is 3 and s is 5.
    const int c = std::abs(static_cast<int>(GetI16(item.data(), 16)));
    const int g = c / 1000, s = (c / 10) % 100;
    if (g < 1 || g > 8) return {};
    std::string name;
    if (g != 6 && s >= 1 && s <= 24) {
        // Maps g to one of the seven groups of 24 names: 1 to 5 stay, 7 becomes 6 and 8 becomes 7.
        // For 7010, g is 7 and s is 1, which gives index (6 - 1) * 24 + 0 = 120.
        const int group = g == 7 ? 6 : (g == 8 ? 7 : g);
        name = given.fields[static_cast<std::size_t>((group - 1) * 24 + s - 1)];
        if (GetI16(item.data(), 20) == -1) {
            // The prefix is added only to a name the user gave, since a prefix alone would replace
            // the item's own name. The cut to 15 keeps the result within the stored name field.
            const std::string prefix = PrefixOf(item[27]);
            if (!prefix.empty() && !name.empty()) name = (prefix + "_" + name).substr(0, 15);
        }
    } else if (g != 6 && s >= 51 && s <= 66) {
        // Values 51 to 66 of s pick one of 16 accumulators. For 2530, s is 53 and k is 3, so the
        // index is 1 * 16 + 2 = 18. With g at 5, 7 or 8 the last block, 96 to 111, is used.
        const int k = s - 50;
        if (g <= 4)
            name = given.accumulators[static_cast<std::size_t>((g - 1) * 16 + k - 1)];
        else
            name = given.accumulators[static_cast<std::size_t>(96 + k - 1)];
    } else if (g == 6 && s >= 1 && s <= 32) {
        // Here s runs to 32 and covers indexes 64 to 95, the two blocks between those of g 1 to 4
        // and the last one.
        name = given.accumulators[static_cast<std::size_t>(64 + s - 1)];
    }
    return dialogs::Trim(name, ' ', true, true);
}

// Renames the items of one open field-parameter file; false when an item
// could not be read or written.
bool RenameItems(FileHandle& h, const GivenNames& given) {
    Item item{};
    std::uint16_t done = 0;
    // Item 3 starts at byte 60 and holds the count. The reads here take no lock of their own,
    // because the caller opened the file with OsOpenGuarded.
    if (platform::OsRead(h, item.data(), 2 * kFieldParamItemSize, done, kFieldParamItemSize) != 0) return false;
    const int n = GetI16(item.data(), 16);
    for (int i = 0; i < n; ++i) {
        // Field items follow the three header items, so item 0 lies at byte 90.
        const auto offset = static_cast<std::int32_t>((3 + i) * kFieldParamItemSize);
        if (platform::OsRead(h, item.data(), offset, done, kFieldParamItemSize) != 0) return false;
        const std::string name = GivenNameOf(item, given);
        if (name.empty()) continue;
        // Only the name is replaced; the other bytes of the item go back as they were read.
        PutPStr(item.data(), 0, 15, name);
        if (platform::OsWrite(h, item.data(), offset, done, kFieldParamItemSize) != 0) return false;
    }
    return true;
}

}  // namespace

int LoadFieldParams(std::string_view name, bool all, bool progress, std::vector<FieldListEntry>& list) {
    RecordUi& ui = Records().ui;
    if (progress) ui.message(18, std::string("- Φόρτωμα Παραμέτρων Πεδίων "_cp) + std::string(name), false);
    list.clear();
    FileHandle h = 0;
    std::uint32_t size = 0;
    if (platform::OsOpen(h, userfields::FieldParamPath(name), SharedOpenMode(), false) != 0 ||
        platform::OsSize(h, size) != 0) {
        platform::OsClose(h);
        ui.message(3, std::string("Παραμέτρων Πεδίων "_cp) + std::string(name), false);
        return 0;
    }
    ItemReader reader(h, size);
    Item item{};
    // Each call overwrites item, so after three of them it holds the header item with the count.
    bool ok = reader.Next(item) && reader.Next(item) && reader.Next(item);
    const int n = ok ? GetI16(item.data(), 16) : 0;
    for (int i = 0; ok && i < n; ++i) {
        // A file with fewer items than its header says gives the fields read so far, without an
        // error.
        if (!reader.Next(item)) break;
        // An ordinary field has a number that is not negative and zero at bytes 20-21. Prefixed
        // fields, with -1 there, thus come in only with all.
        const bool ordinary = GetI16(item.data(), 16) >= 0 && GetI16(item.data(), 20) == 0;
        // A nonzero byte 19 marks a hidden field, which stays out even with all. Once the list
        // holds 600 entries the rest are read but dropped.
        if (list.size() < kMaxFieldList && item[19] == 0 && (all || ordinary)) list.push_back(EntryOf(item));
    }
    platform::OsClose(h);
    if (progress) ui.messageClear();
    return static_cast<int>(list.size());
}

bool UpdateFieldParamNames() {
    RecordUi& ui = Records().ui;
    ui.message(18, "- Φόρτωμα ονομάτων μεταβλητών πεδίων..."_cp, false);
    GivenNames given;
    if (!ReadGivenNames("FNAMES.DAT", "Ονομάτων Πεδίων"_cp, given.fields.data(), kFieldNameCount, kFieldNameSize,
                        kFieldNamesFileSize, kFieldNameSize, 0) ||
        !ReadGivenNames("FADDER.DAT", "Στοιχείων Πεδίων"_cp, given.accumulators.data(), kAccumulatorCount,
                        kAccumulatorSize, kAccumulatorsFileSize, kOldAccumulatorSize, kOldAccumulatorsFileSize))
        return false;
    for (int code = 1; code <= 31; ++code) {
        const FieldParamFile& file = FieldParamFileOf(code);
        FileHandle h = 0;
        if (platform::OsOpenGuarded(h, userfields::FieldParamPath(file.name)) != 0) {
            ui.message(3, std::string("Παραμέτρων Πεδίων "_cp) + file.name, false);
            // A parameter file that cannot be opened is reported and passed over, and the others
            // are still updated.
            continue;
        }
        ui.message(18,
                   std::string("- Ενημέρωση "_cp) + file.name + " (" +
                       UserFields().hooks.catalogueTitle(file.catalogueEntry) + ")",
                   false);
        const bool ok = RenameItems(h, given);
        platform::OsCloseGuarded(h);
        // A failed read or write ends the update; the files done before keep their new names.
        if (!ok) return false;
    }
    ui.messageClear();
    return true;
}

}  // namespace vc::records
