/*
 * Builds a fault's text in the run's language by copying a template and filling in numbered
 * arguments.
 */
#include "records/fault_words.h"

#include <vector>

#include "records/records_state.h"

namespace vc::records {

std::string FaultWords(std::string_view greek, std::string_view english, std::initializer_list<std::string> args) {
    const std::string_view text = Records().englishFaults ? english : greek;
    const std::vector<std::string> values(args);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // With one argument, %2 gives n = 1 and is dropped; a % without a digit 1 to 9 is copied.
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < values.size()) out += values[n];
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace vc::records
