// A keyed application file as the opening holds it: the data part and its
// indexes, each with its handle and descriptor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/uf_file.h"

namespace vc::appfiles {

inline constexpr int kMaxAppIndexes = 3;

struct AppFile {
    std::array<records::UfHandle, kMaxAppIndexes + 1> h{};
    std::array<records::UfDescriptor, kMaxAppIndexes + 1> d{};

    bool IsOpen() const { return d[0].open; }
    records::UfHandle& DataH() { return h[0]; }
    records::UfDescriptor& Data() { return d[0]; }
    records::UfHandle& IndexH(int k) { return h.at(static_cast<std::size_t>(k)); }
    records::UfDescriptor& Index(int k) { return d.at(static_cast<std::size_t>(k)); }
};

// When the part is open in the mode, status 0 and nothing else; open in the
// other mode, it is closed first; then opened. keyLength, for an index, is
// the length of the caller's keys (0: not checked; see UfOpen). The
// outcome is also in UfStatus.
records::UfResult OpenIfNeeded(records::UfHandle& h, records::UfDescriptor& d, records::OpenMode mode,
                               std::string_view path, int part, int keyLength = 0);

// The key length callers of a file use for index k.
using KeyLengthOf = std::size_t (*)(int index);

// What OpenAppFile did: every part opened (ok), or the first part that did
// not (0 for the data part) with the status of its open.
class [[nodiscard]] AppFileOpening {
public:
    AppFileOpening() = default;
    AppFileOpening(int failedPart, records::UfResult status) : failedPart_(failedPart), status_(status) {}
    bool ok() const { return failedPart_ < 0; }
    // The part that did not open; -1 when all did.
    int failedPart() const { return failedPart_; }
    records::UfResult status() const { return status_; }

private:
    int failedPart_ = -1;
    records::UfResult status_;
};

// The data part and indexes 1 to n, each only while the ones before opened;
// with keyLength, an index whose keys are of another length is refused.
// UfStatus holds the outcome too.
AppFileOpening OpenAppFile(AppFile& f, records::OpenMode mode, std::string_view path, int indexes,
                           KeyLengthOf keyLength = nullptr);

// Closes every open part (a part that is not open is skipped).
void CloseAppFile(AppFile& f);

// The user area of the data part.
void AppHeader(AppFile& f, void* buf, std::size_t size, bool write);

}  // namespace vc::appfiles
