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

// A header whose capacity puts the lock base L = C × W + 1 024 000 past
// 2 GB would give negative lock offsets, read as "the current position":
// the update byte L and the access byte L + 1 fall on one byte and a
// workstation holding the update lock waits on its own access lock for
// ever. The open refuses such a header as a damaged file instead.
class LockBase : public RecordsTest {};

TEST_F(LockBase, HeaderWithLockAreaBeyondTwoGigabytesIsRefusedAtOpen) {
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
    try {
        records::UfOpen(h, d, records::OpenMode::kShared, base, 0);
    } catch (const records::testing::FatalSeen& f) {
        ADD_FAILURE() << "fatal stop: " << f.text;
    }
    EXPECT_EQ(records::UfStatus(), records::kUfUnavailable);
    EXPECT_FALSE(d.open);
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_NE(log.warnings[0].find(records::testing::ProblemMark(1)), std::string::npos);
    EXPECT_EQ(warnings, 0) << "the workstation waited on its own lock";
    records::UfClose(h, d);
}

}  // namespace
}  // namespace vc::reliability
