// Who may open the files the programs make, and which files only the
// administrator may have written.
//
// An installation that belongs to a group has directories with the
// set-group-ID bit and no permission for others (2770). Everything made in
// such a directory follows it: files 0660 and directories 2770 of the
// directory's group, whatever the umask of the user who made them, so that
// every member can work with them and nobody else can open them. Elsewhere
// new files and directories get what the umask gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace vc::platform {

inline constexpr unsigned kGroupFileMode = 0660;
inline constexpr unsigned kGroupDirectoryMode = 02770;

// Whether a host directory is one of a group installation; its group in gid.
bool IsGroupDirectory(const std::string& hostDir, unsigned* gid = nullptr);

// Called once a program works in its installation directory (the current
// directory): in a group installation the process's umask becomes 007, so
// that no file made by any means is open to others and the group may write
// what it makes.
void FollowInstallationModes();

// Creates one directory (suite path): in a group directory it gets the
// directory's group and 2770. 0, 183 when it exists, or the error.
std::uint16_t OsCreateDirectory(std::string_view path);

// As OsOpen with the create flag, for files that hold keys: before anything
// is written the file is closed to others. A new file becomes 0600 (0660 in
// a group directory); a file that was there keeps what its owner and group
// had and loses what others had.
std::uint16_t OsCreatePrivate(FileHandle& h, std::string_view path, std::uint16_t mode);

// A file that only the administrator may have written: a plain file (not a
// link), owned by root or by the owner of the installation (the current
// directory), that neither its group nor others may write.
enum class AdminFile {
    kAccepted,
    kMissing,
    kLink,              // a symbolic link
    kNotPlainFile,      // a directory, device, pipe
    kOtherOwner,        // owned by another user
    kWritableByOthers,  // its group or everybody may write it
    kUnreadable,        // this user may not read it, or reading failed
    kTooLarge,
};
// Reads such a file (suite path) whole when it is accepted; owner gets the
// file's owner in every case where the file was found.
AdminFile ReadAdminFile(std::string_view path, std::string& text, unsigned* owner = nullptr);

// Gives a file just made (or truncated) by this process the mode and group
// of its directory (host path). The create path of every open calls it;
// code that makes files with host calls of its own calls it too.
void FollowDirectoryMode(int fd, const std::string& hostPath);

}  // namespace vc::platform
