// The centred message box and the fatal-error box that ends the program.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vc::console {

// The lines of a box text: cut at each "|", and a line longer than 76
// characters at its last blank within them.
std::vector<std::string> BoxLines(std::string_view text);
// Shows the box, waits for a key and gives its code.
std::uint8_t MessageBox(std::string_view text);

// Thrown by FatalError after its box: the program ends with exit code 1
// once it has unwound to main.
class FatalErrorExit : public std::runtime_error {
public:
    explicit FatalErrorExit(const std::string& text) : std::runtime_error(text) {}
    int ExitCode() const { return 1; }
};
[[noreturn]] void FatalError(std::string_view text, int code);

}  // namespace vc::console
