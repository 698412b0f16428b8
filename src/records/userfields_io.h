// Shared by the files of the user-defined fields: paths, reads under the
// in-use lock, and putting a rebuilt file in the place of the old one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace vc::records::userfields {

// A definition file of the base directory.
std::string DefinitionPath(std::string_view name);
// A field-parameter file of the forms directory.
std::string FieldParamPath(std::string_view name);

enum class ReadResult { Ok, WaitFailed, ReadFailed };
// count bytes at offset, read under the in-use lock of the file.
ReadResult GuardedRead(platform::FileHandle& h, void* buffer, std::int32_t offset, std::uint16_t count);

// Puts the file at newPath in the place of the file at path in one step, so
// that the old name always names a whole file. Fails with 32 while another
// handle holds the old file.
std::uint16_t ReplaceFile(const std::string& newPath, const std::string& path);

}  // namespace vc::records::userfields
