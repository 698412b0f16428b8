// Padding, trimming and centring of texts, and fixed-length byte fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vc::convert {

// Cuts or pads on the right to exactly width characters.
std::string PadRight(std::string_view text, char ch, int width);
// Pads on the left to width; never cuts.
std::string PadLeft(std::string_view text, char ch, int width);
// Trims blanks and centres in width (the extra blank goes to the right).
std::string Centre(std::string_view text, int width);
// Removes ch from the start and/or the end.
std::string Trim(std::string_view text, char ch = ' ', bool leading = true, bool trailing = true);

// A string into a field of length bytes: an empty text makes every byte 0,
// otherwise the text is cut or padded with fill to the length.
void ToFixedBytes(std::string_view text, void* field, std::size_t length, char fill = ' ');
// A field whose first byte is below 32 reads as empty; otherwise the bytes
// up to the first 0 byte.
std::string FromFixedBytes(const void* field, std::size_t length);

}  // namespace vc::convert
