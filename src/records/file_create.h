// Creation of record files at their full size, the space they need, their
// deletion, and the conversion of a data file to a new record size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/uf_result.h"

namespace vc::records {

// One record file with its indexes, as the file catalogue describes it.
struct FileDefinition {
    std::string path;   // without extension
    std::string title;  // "Αρχείο " + the file's name
    std::uint16_t recordSize = 0;
    int indexCount = 0;  // 0 to 8
    std::array<std::uint8_t, 8> keyLength{};
    std::array<std::uint8_t, 8> keyKinds{};
};

inline constexpr std::int32_t kMaxAskedRecords = 99999999;
inline constexpr std::int64_t kMaxDataBytes = 2147475455;  // 2^31 - 8193

// The message of a creation that made nothing: "Δεν υπάρχει χώρος στον
// δίσκο" with the file and the bytes when the disk's room is the cause,
// else what stopped it (code page 737, "|" between lines).
std::string CreationFailureText();

// Free bytes on the disk of path (a file or directory, with or without a
// drive letter); -1 when unknown.
double FreeDiskBytes(std::string_view path);

// Bytes the data file and its indexes take for n records (0 for n = 0).
double FileSetSpace(const FileDefinition& def, std::int32_t n);

// count > 0: create with that many records; 0: ask (up to 99 999 999);
// below 0: ask with its absolute value as the maximum. count receives the
// number used. True when the data file and every index were created.
bool CreateFileSet(const FileDefinition& def, std::int32_t& count);
// 0, or 252 when nothing was created (UfStatus too).
UfResult CreateDataFile(std::string_view path, std::uint16_t recordSize, std::int32_t count);
// 0, or 251 when nothing was created (UfStatus too).
UfResult CreateIndexFile(std::string_view path, int index, int keyLength, int keyKinds, std::int32_t count);

bool DeleteFileSet(const FileDefinition& def, bool noConfirmation);
// The file layer's error of deleting the data file (index 0) or index k.
std::uint16_t DeleteFilePart(std::string_view path, int index);

// Rewrites path + ".DAT" with records of newSize bytes. A backup left by an
// earlier conversion that was cut short is put back first (or deleted when
// that conversion had ended). UfStatus receives 0 or the failure code: 2
// (not opened), 23 (read or write failed; the file is put back as it was),
// 80 (a backup is there that is not a copy of this file, or it cannot be
// put back), 202, 245 (new size below 24), 252 (not extended; put back).
UfResult ConvertRecordSize(std::string_view path, std::string_view title, std::uint16_t newSize);

// Name of the copy ConvertRecordSize keeps while it works: path + ".CNV".
std::string ConversionBackupName(std::string_view path);
// Name under which that copy is written until it is whole: path + ".CN$".
std::string ConversionCopyName(std::string_view path);

}  // namespace vc::records
