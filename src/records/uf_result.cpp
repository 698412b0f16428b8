/*
 * Turns the outcome of a record operation into text, joining the status number, its name from a
 * fixed list and the file layer's error.
 */
#include "records/uf_result.h"

#include <string_view>

namespace vc::records {

const char* UfStatusName(std::int16_t status) {
    switch (status) {
        case kUfOk:
            return "ok";
        case kUfRange:
            return "record out of range";
        case kUfNoKey:
            return "no such key";
        case kUfEnd:
            return "no further key";
        case kUfDuplicate:
            return "duplicate key";
        case kUfFree:
            return "record free";
        case kUfIndexFull:
            return "index full";
        case kUfFileFull:
            return "file full";
        case kUfLocked:
            return "record locked";
        case kUfUnavailable:
            return "file unavailable";
        case kUfMissing:
            return "file missing";
        default:
            // Never null: ToString builds a string_view from this, which needs a valid string.
            return "";
    }
}

std::string UfResult::ToString() const {
    // Status 0 ends here, so an osError_ beside it is not shown.
    if (ok()) return "ok";
    std::string text = std::to_string(status_);
    // A status without a name, such as 248, gives the bare number with no trailing space.
    if (const std::string_view name = UfStatusName(status_); !name.empty()) {
        text.append(1, ' ');
        text.append(name);
    }
    if (osError_ != 0) {
        text.append(" (error ");
        text.append(std::to_string(osError_));
        text.append(1, ')');
    }
    return text;
}

}  // namespace vc::records
