// Faults the damaged files and the fuzz targets found in the readers, shown
// on the smallest input (disabled until the readers are mended).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/bytes.h"
#include "records/file_create.h"
#include "records/records_support.h"
#include "shell/app_definition.h"

namespace vc::reliability {
namespace {

// shell ReadNumber turns the digits of the registry's number line into long
// through double: a number beyond the range of long (20 nines) reads as a
// bad number (0), like any other malformed one.
TEST(ReaderFaults, RegistryNumberBeyondRangeReadsAsBad) {
    for (std::string line : {"99999999999999999999", "1 99999999999999999999999"}) {
        SCOPED_TRACE(line);
        long v = 0;
        while (!line.empty()) v = shell::ReadNumber(line);
        EXPECT_GE(v, 0);
    }
}

using records::testing::RecordsTest;
using records::testing::UseWorkstation;

// records UfTakeLocks: the lock base L = C × W + 1 024 000 of a header whose
// capacity makes L reach 2 GB is taken as a negative offset, which
// OsLockRegion reads as "the current position"; the update byte L and the
// access byte L + 1 then fall on one byte, and a workstation that holds the
// update lock waits on its own access lock for ever, with the lock
// protocol's warning every 10 seconds (met on a damaged GALARMS.DAT under
// the operator messages). The open should refuse such a header, or the lock
// offsets be taken as the unsigned 32-bit values they are.
class LockBase : public RecordsTest {};

TEST_F(LockBase, DISABLED_HeaderWithLockAreaBeyondTwoGigabytesDoesNotWaitOnItself) {
    const std::string base = Path("BIG");
    records::CreateDataFile(base, 64, 10);
    {
        std::fstream f(base + ".DAT", std::ios::in | std::ios::out | std::ios::binary);
        std::uint8_t capacity[4];
        PutI32(capacity, 0, 40000000);  // × 64 + 1 024 000 is beyond 2^31
        f.seekp(4);
        f.write(reinterpret_cast<const char*>(capacity), 4);
    }
    UseWorkstation(3);
    int warnings = 0;
    records::Records().ui.onlineWarning = [&](std::string_view) {
        ++warnings;
        return 26;  // the operator's Ctrl-Z ends the wait with a fatal stop
    };
    records::UfHandle h = 0;
    records::UfDescriptor d;
    records::UfReset(h, d);
    records::UfOpen(h, d, 1, base, 0);
    std::uint8_t rec[64];
    try {
        records::UfLockUpdate(h, d, true);
        records::UfReadRec(h, d, 1, rec, sizeof rec, false);
        records::UfLockUpdate(h, d, false);
    } catch (const records::testing::FatalSeen& f) {
        ADD_FAILURE() << "fatal stop: " << f.text;
    }
    EXPECT_EQ(warnings, 0) << "the workstation waited on its own lock";
    records::UfClose(h, d);
}

}  // namespace
}  // namespace vc::reliability
