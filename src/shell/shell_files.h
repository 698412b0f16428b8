// Where the shell's files lie, and the small file routines they share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vc::shell {

// A file of the system directory.
std::string SystemFile(std::string_view name);
// A directory path with its trailing "\".
std::string WithSeparator(std::string_view dir);
// The directory of a company: the base directory, and for a company other
// than 0 its three-digit subdirectory.
std::string CompanyDirectory(int company);

// Opens a file, retrying at once while another workstation holds it
// (sharing violation). 0 or the error of the last attempt.
std::uint16_t OpenRetryingShared(platform::FileHandle& h, std::string_view path, std::uint16_t mode);

// Reads up to max bytes from offset 0 of an open file; the bytes read.
std::vector<std::uint8_t> ReadUpTo(platform::FileHandle& h, std::size_t max);

// Writes a whole small file (created or truncated). 0 or an error number.
std::uint16_t WriteWholeFile(std::string_view path, const void* data, std::size_t n);

// The lines of a text file (CR LF or LF), each cut to 255 characters;
// false when it can't be opened or read.
bool ReadTextLines(std::string_view path, std::vector<std::string>& lines);

}  // namespace vc::shell
