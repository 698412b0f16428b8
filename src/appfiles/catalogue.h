// The catalogue of the warehouse application's 45 files of one fiscal year.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/counted_text.h"

namespace vc::appfiles {

inline constexpr int kCatalogueSize = 45;
inline constexpr int kMaxIndexes = 8;

// One catalogue entry, laid out as the file creation takes it.
#pragma pack(push, 1)
struct FileDefinition {
    PString<63> path;
    PString<31> title;
    std::uint16_t recordSize = 0;
    std::uint8_t reserved = 0;
    std::uint16_t indexCount = 0;
    std::uint8_t keyLength[kMaxIndexes] = {};
    std::uint8_t keyKinds[kMaxIndexes] = {};
};
#pragma pack(pop)
static_assert(sizeof(FileDefinition) == 64 + 32 + 2 + 1 + 2 + 8 + 8);

// The characters a catalogue path holds.
inline constexpr std::size_t kCataloguePathLength = 63;

// Entries 1 to 45 at positions 0 to 44.
struct FileCatalogue {
    std::array<FileDefinition, kCatalogueSize> entry{};
    // Why an entry could not be given its path (code page 737), "" when
    // every one was: its path is longer than a catalogue path holds (cut,
    // it could name another file), or its name, taken from the company's
    // definitions, leads outside the installation (console's
    // InsideInstallation). Such an entry is left empty (no path, record
    // size 0), so that nothing is made or opened in its name.
    std::string fault;
    FileDefinition& operator[](int n) { return entry.at(static_cast<std::size_t>(n - 1)); }
    const FileDefinition& operator[](int n) const { return entry.at(static_cast<std::size_t>(n - 1)); }
};

// The 512-byte application definition record (KVT000, KVT001): slot n holds
// a file name as a counted text of up to 17 characters at 128 + 18 * n.
inline constexpr std::size_t kDefinitionSize = 512;
std::string DefinitionSlot(const std::uint8_t* definition, int slot);

// "Αρχείο " and the file's name in the genitive; empty outside 1..45.
std::string FileTitle(int entry);
// The title without "Αρχείο ", as messages use it.
std::string FileSubject(int entry);

// Whether the year number is appended to the entry's path.
bool EntryHasYear(int entry);
// The record size of the entry's records and the key length of its index k
// (1 to its index count), as the catalogue gives them; 0 outside.
std::uint16_t EntryRecordSize(int entry);
int EntryKeyLength(int entry, int index);

// Builds the catalogue from the two application definitions and the name of
// the cash-movements file, paths resolved for the current company.
void BuildFileCatalogueFrom(FileCatalogue& cat, int year, const std::uint8_t* kvt000, const std::uint8_t* kvt001,
                            std::string_view cashName);

// Builds the catalogue for the year from the loaded definitions (KVT001 is
// loaded for entries 33 to 36 and KVT000 loaded again afterwards).
void BuildFileCatalogue(FileCatalogue& cat, int year);

// The path of a keyed file as the opening builds it: name, the year digit
// when asked, resolved.
std::string AppFilePath(std::string_view name, int year, bool withYear);

// The catalogue's fault for the current company with its loaded
// definitions (BuildFileCatalogue), "" when its files can be used.
std::string CompanyPathsFault();
// The fault of company n's files with the default names of the
// definitions (those company creation writes), "" when they fit.
std::string DefaultPathsFault(int company);
// The longest path of those files (0 when one cannot be named): with an
// absolute base directory ("\DATA\"), what the files add to the
// installation directory.
std::size_t LongestDefaultPath(int company);
// The fault of the installation as a whole: DefaultPathsFault(999).
std::string InstallationPathsFault();
// Where the current company's files lie outside the installation directory
// because the installation's own settings (the system record's
// directories, the drive map) say so: one line (code page 737) per file,
// for the check to show.
std::vector<std::string> CompanyPathsElsewhere();

}  // namespace vc::appfiles
