/*
 * Loads and stores the shared memory image as record 1 of the memory file, and can log each
 * access. A label set beforehand describes the next read or write, which uses it up. Logging needs
 * both an image revision of 2 or more and the ELFTEST environment variable.
 */
#include "appfiles/memory.h"

#include "appfiles/state.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "platform/files.h"
#include "records/records_state.h"
#include "records/uf_file.h"

namespace vc::appfiles {

using namespace platform;

void SetOperationLabel(std::string_view label) { App().operationLabel = label; }

namespace {
int IsotRev() { return App().memory[mem::kIsotRev]; }
}  // namespace

// A log that cannot be opened is given up silently, so logging never stops the access it
// describes.
void LogMemoryAccess(std::string_view text) {
    if (GetEnvText("ELFTEST").empty()) return;
    const std::string path = console::ResolveFileSpec("@FFMEM" + std::to_string(App().yearNumber) + ".ERR");
    FileHandle h = 0;
    const auto mode = static_cast<std::uint16_t>(ExclusiveOpenMode() + kAccessReadWrite);
    if (OsOpen(h, path, mode, !OsExists(path)) != 0) return;
    const std::string lines =
        MemoryLogLines(text, IsotRev(), Settings().networkMode, WorkstationNumber(), console::Sys().WorkDate());
    std::uint32_t end = 0;
    // Moves to the end, so that earlier entries are kept.
    OsSeek(h, 0, kSeekEnd, end);
    std::uint16_t done = 0;
    OsWrite(h, lines.data(), -1, done, static_cast<std::uint16_t>(lines.size()));
    OsClose(h);
}

bool ReadMem() {
    AppFile& f = Files().memory;
    // A record that is not there (the file holds none, or it was freed) is
    // no image: the bytes read are not taken for the company's.
    const bool read = records::UfReadRec(f.DataH(), f.Data(), 1, App().memory.data(), kMemorySize, false).ok();
    // A failed read may have left partial bytes, so the image is zeroed before it is normalised.
    if (!read) App().memory.fill(0);
    NormaliseMemoryImage(App().memory.data());
    // The revision comes from the image just loaded, so this test must follow the read.
    if (IsotRev() >= 2) LogMemoryAccess(std::string("Σφάλμα ReadMem  : "_cp) + App().operationLabel.str());
    App().operationLabel.clear();
    return read;
}

void WriteMem() {
    if (IsotRev() >= 2) LogMemoryAccess(std::string("Σφάλμα WriteMem : "_cp) + App().operationLabel.str());
    // Cleared even when nothing was logged, so that the label cannot attach itself to a later
    // access.
    App().operationLabel.clear();
    AppFile& f = Files().memory;
    (void)records::UfWriteRec(f.DataH(), f.Data(), 1, App().memory.data(), kMemorySize, false);
}

}  // namespace vc::appfiles
