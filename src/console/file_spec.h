// File specifications of the suite ("@" for the company's directory, "#" for
// the base directory, an optional drive prefix) and collation of texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vc::console {

// The full path of a file specifier, at most 80 characters.
std::string ResolveFileSpec(std::string_view spec);
// The bare file name of a file specifier.
std::string FileSpecName(std::string_view spec);
// A path made absolute against the current directory, "." and ".."
// resolved, with "\" as the separator.
std::string ExpandPath(std::string_view path);
// Where a file named by a file taken from a file (a slot of a company's
// definitions, say) may lie: inside the installation (the current
// directory), inside the base, forms or system directory of the system
// record, or on a drive of the drive map (VATCONV_DRIVES), which are the
// installation's own settings. resolved is a path ResolveFileSpec gave.
bool InsideInstallation(std::string_view resolved);
// True when resolved lies inside the installation directory itself, not
// only somewhere the installation's settings point.
bool InsideInstallationDirectory(std::string_view resolved);
// The file-name part and the directory part (with its trailing "\") of a path.
std::string FileNamePart(std::string_view path);
std::string DirectoryPart(std::string_view path);

// Replaces buffer[start .. start+count-1] by their collation-table entries.
void CollateText(char* buffer, std::size_t start, std::size_t count);
void CollateText(std::string& text);
// -1, 0 or 1 for the collated texts.
int CompareCollated(std::string_view a, std::string_view b);

}  // namespace vc::console
