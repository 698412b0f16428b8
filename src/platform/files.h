// The file layer: Windows file semantics on POSIX files. Paths keep the
// suite's form (backslashes, an optional drive prefix "C:", upper-case
// names); see host_path.h for how they reach the host. Every routine gives
// a Windows error number (0 = success) and never throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vc::platform {

// A file handle variable: 0 means no file is open.
using FileHandle = std::int32_t;

// Error numbers, as the Windows file services give them, and the layer's own.
inline constexpr std::uint16_t kErrNone = 0;
inline constexpr std::uint16_t kErrInvalidFunction = 1;  // byte-range locks not supported
inline constexpr std::uint16_t kErrFileNotFound = 2;
inline constexpr std::uint16_t kErrPathNotFound = 3;
inline constexpr std::uint16_t kErrTooManyOpenFiles = 4;
inline constexpr std::uint16_t kErrAccessDenied = 5;
inline constexpr std::uint16_t kErrInvalidHandle = 6;
inline constexpr std::uint16_t kErrNotSameDevice = 17;
inline constexpr std::uint16_t kErrWriteProtect = 19;
inline constexpr std::uint16_t kErrGenFailure = 31;
inline constexpr std::uint16_t kErrSharingViolation = 32;
inline constexpr std::uint16_t kErrLockViolation = 33;
inline constexpr std::uint16_t kErrNotSupported = 50;  // a share that cannot carry the locks (file_systems.h)
inline constexpr std::uint16_t kErrFileExists = 80;
inline constexpr std::uint16_t kErrInvalidParameter = 87;
inline constexpr std::uint16_t kErrDiskFull = 112;
inline constexpr std::uint16_t kErrNegativeSeek = 131;
inline constexpr std::uint16_t kErrDirNotEmpty = 145;
inline constexpr std::uint16_t kErrAlreadyExists = 183;
inline constexpr std::uint16_t kErrFilenameTooLong = 206;
// A symbolic link where the layer does not follow one (the Windows number
// for a name that cannot be resolved).
inline constexpr std::uint16_t kErrLinkRefused = 1921;
inline constexpr std::uint16_t kErrReadShort = 100;   // a read gave fewer bytes than asked
inline constexpr std::uint16_t kErrWriteShort = 101;  // a write wrote fewer bytes than asked

// Open-mode word: bits 0-1 access, bits 4-7 share class.
inline constexpr std::uint16_t kAccessRead = 0;
inline constexpr std::uint16_t kAccessWrite = 1;
inline constexpr std::uint16_t kAccessReadWrite = 2;
inline constexpr std::uint16_t kShareCompat = 0x00;
inline constexpr std::uint16_t kShareExclusive = 0x10;
inline constexpr std::uint16_t kShareDenyWrite = 0x20;
inline constexpr std::uint16_t kShareDenyRead = 0x30;
inline constexpr std::uint16_t kShareDenyNone = 0x40;
// The layer's own bits of the mode word, outside the DOS layout: OsOpen does
// not follow a symbolic link as the last component of the path (1921);
// the caller makes what it writes durable itself, with OsFlush at the end
// of each change (the record files), so that a shared open of multi-user
// mode need not write through on a local disk (file_systems.h).
inline constexpr std::uint16_t kOpenNoFollow = 0x0100;
inline constexpr std::uint16_t kOpenFlushes = 0x0200;

// Windows desired access and share mode of an open-mode word.
inline constexpr std::uint32_t kGenericRead = 0x80000000u;
inline constexpr std::uint32_t kGenericWrite = 0x40000000u;
inline constexpr std::uint32_t kFileShareRead = 1;
inline constexpr std::uint32_t kFileShareWrite = 2;
std::uint32_t DesiredAccessOf(std::uint16_t mode);
std::uint32_t ShareModeOf(std::uint16_t mode);

// The byte the guarded files lock while they are in use.
inline constexpr std::int32_t kGuardOffset = 0x7FFFFFFE;
// Longest path the layer accepts; longer ones are refused with 206.
inline constexpr std::size_t kMaxPath = 255;

enum SeekMethod : int { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// Byte offsets, positions and sizes. The suite's calls take 32-bit offsets;
// the layer takes 64-bit ones, so that every byte of every file the record
// format allows (a data file passes 2^31 bytes by up to one record, an
// index of many pages passes 4 GiB) and every lock offset beyond it is
// reached. Callers holding 32-bit offsets pass them unchanged.
using FileOffset = std::int64_t;

// Create set: created or truncated, read and write access, no sharing; the
// mode only decides write-through. Create clear: a missing file gives 2,
// else opened with the access and sharing of the mode. A conflicting open
// fails with 32. On failure h is 0.
std::uint16_t OsOpen(FileHandle& h, std::string_view path, std::uint16_t mode, bool create);
// Closes a non-zero handle; h is 0 afterwards in every case.
std::uint16_t OsClose(FileHandle& h);
// Fails with 32 while any handle holds the file; 183 when the new name exists.
std::uint16_t OsRename(std::string_view oldPath, std::string_view newPath);
// Fails with 32 while any handle holds the file.
std::uint16_t OsDelete(std::string_view path);
// True for an existing file (not a directory).
bool OsExists(std::string_view path);
// Creates a new file named by eight hexadecimal digits in the directory of
// path ("" = the current directory); path receives the name.
std::uint16_t OsCreateTemp(FileHandle& h, std::string& path);
// Creates the file new, read and write access and no sharing as OsOpen's
// create (the mode only decides write-through): 80 when the name exists already, as a
// file, a directory or a symbolic link (which is never followed), so that
// nothing but a file of this run is written under it. For temporary and
// copy files beside the files they belong to.
std::uint16_t OsCreateNew(FileHandle& h, std::string_view path, std::uint16_t mode);

std::uint16_t OsSeek(FileHandle& h, FileOffset distance, int method, FileOffset& newPos);
std::uint16_t OsPosition(FileHandle& h, FileOffset& pos);
std::uint16_t OsSize(FileHandle& h, FileOffset& size);
// The 32-bit forms: a position or size that does not fit 32 bits is
// refused with 87 (the pointer does not move), as the Windows calls without
// their high words refuse it.
std::uint16_t OsSeek(FileHandle& h, std::int32_t distance, int method, std::uint32_t& newPos);
std::uint16_t OsPosition(FileHandle& h, std::uint32_t& pos);
std::uint16_t OsSize(FileHandle& h, std::uint32_t& size);
std::uint16_t OsTruncate(FileHandle& h, FileOffset offset);
// offset >= 0 is sought first; a negative offset means the current position.
// Handle 0 gives 6, a short transfer 100 (read) or 101 (write).
std::uint16_t OsRead(FileHandle& h, void* buf, FileOffset offset, std::uint16_t& done, std::uint16_t count);
std::uint16_t OsWrite(FileHandle& h, const void* buf, FileOffset offset, std::uint16_t& done, std::uint16_t count);
// The same without the 16-bit count, for the record files' own transfers
// of many records at once (one system call where the file system allows).
std::uint16_t OsReadLong(FileHandle& h, void* buf, FileOffset offset, std::size_t& done, std::size_t count);
std::uint16_t OsWriteLong(FileHandle& h, const void* buf, FileOffset offset, std::size_t& done, std::size_t count);
// Exclusive, non-blocking byte-range lock (or unlock). A range overlapping
// one locked through any handle, this one included, fails with 33. An
// unlock frees whatever part of the range this handle holds and always
// gives 0. A negative offset means the current position. Offsets past
// 2^31 are locked where they are (the suite's 32-bit calls cannot reach
// them; see the record files' lock area).
std::uint16_t OsLockRegion(FileHandle& h, bool unlock, FileOffset offset, std::uint32_t length);
// Makes what the handle wrote since its last flush durable (fdatasync),
// where its writes do not go through at once (IoPolicy::syncOnFlush and
// syncAtRelease); nothing when it wrote nothing, or writes through. 0 or
// the error.
std::uint16_t OsFlush(FileHandle& h);

// Small shared files held by one workstation at a time: opened exclusive
// read-write and, in multi-user mode, the byte at kGuardOffset locked.
std::uint16_t OsOpenGuarded(FileHandle& h, std::string_view path);
std::uint16_t OsCloseGuarded(FileHandle& h);
std::uint16_t OsRelockGuarded(FileHandle& h);
std::uint16_t OsUnlockGuarded(FileHandle& h);

// Free bytes of the drive named by the path's "X:" prefix; of a path
// without a drive, those of the file system of the directory it resolves
// to (or of the nearest one above it that exists); -1 for an unknown drive
// or a server's share ("\\SERVER\SHARE").
double OsDiskFree(std::string_view path);
// Copies a file; on failure no destination is left behind. Neither end is
// followed through a symbolic link: a link as the source or as the
// destination is refused (1921) and nothing is written. An existing
// destination file is replaced.
std::uint16_t OsCopyFile(std::string_view source, std::string_view dest);
// The same into a destination that must not exist yet (80 when it does,
// a link included): for copies made afresh.
std::uint16_t OsCopyFileNew(std::string_view source, std::string_view dest);

// Called with the directory (suite form, trailing backslash), the entry's
// name, its size and whether it is a directory; false stops the walk.
using WalkVisitor = std::function<bool(std::string_view dir, std::string_view name, std::int32_t size, bool isDir)>;
// Visits the entries matching the path's DOS pattern (* and ?, case-blind)
// in its directory and, down to maxDepth levels, in the subdirectories.
// Directories whose names begin with "." are never visited. False when the
// visitor stopped the walk.
bool OsWalkFiles(std::string_view path, int maxDepth, bool includeDirs, const WalkVisitor& visitor);

// The file-name part of a path: what follows its last "\\", "/" or ":".
std::string PathNamePart(std::string_view path);

// Number of handles open now (tests).
int OpenHandleCount();

}  // namespace vc::platform
