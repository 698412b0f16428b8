/*
 * Checks that a UfResult keeps the outcome of its own operation, while UfStatus() holds that of
 * the latest one. A failed open comes first, then adds and reads on a file with room for two
 * records.
 */
#include <array>

#include "records/file_create.h"
#include "records/uf_index.h"
#include "records_support.h"

namespace vc::records::testing {
namespace {

// Each operation's result is what UfStatus() holds after it, with the file
// layer's error behind a failed open.
class UfResultTest : public RecordsTest {
protected:
    UfHandle h = 0;
    UfDescriptor d;
};

TEST_F(UfResultTest, ResultsCarryTheStatusTheOperationSets) {
    UfReset(h, d);
    const UfResult missing = UfOpen(h, d, OpenMode::kExclusive, Path("NONE"), kDataPart);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.status(), kUfMissing);
    EXPECT_EQ(missing.osError(), platform::kErrFileNotFound);
    EXPECT_EQ(UfStatus(), kUfMissing);
    // The text joins the status number, its wording and the file layer's error.
    EXPECT_EQ(missing.ToString(), "255 file missing (error 2)");

    ASSERT_TRUE(CreateDataFile(Path("F"), 84, 2).ok());
    ASSERT_TRUE(UfOpen(h, d, OpenMode::kShared, Path("F"), kDataPart).ok());
    std::array<std::uint8_t, 84> rec{};
    rec[0] = 'R';
    std::int32_t n = 0;
    // Braced initializers run in order, so the sequence matters: record 2 is out of range until
    // the second add, and the third add finds the file full.
    const struct {
        const char* what;
        UfResult result;
        std::int16_t status;
    } cases[] = {
        {"add", UfAddRec(h, d, n, rec.data(), rec.size()), kUfOk},
        {"read", UfReadRec(h, d, 1, rec.data(), rec.size(), false), kUfOk},
        {"read beyond the count", UfReadRec(h, d, 2, rec.data(), rec.size(), false), kUfRange},
        {"add", UfAddRec(h, d, n, rec.data(), rec.size()), kUfOk},
        {"add to a full file", UfAddRec(h, d, n, rec.data(), rec.size()), kUfFileFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result.status(), c.status) << c.result.ToString();
        EXPECT_EQ(c.result.ok(), c.status == kUfOk);
    }
    // The five operations ran before the loop, so the shared status is still that of the last add.
    EXPECT_EQ(UfStatus(), kUfFileFull);
    UfClose(h, d);
}

}  // namespace
}  // namespace vc::records::testing
