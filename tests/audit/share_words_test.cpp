// The sharing words a workstation opens its files with, from TASK, and the
// single-user mode the installation record can force.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/core_state.h"
#include "core/environment.h"

namespace vc::audit {
namespace {

TEST(ShareWordsTest, FromTheWorkstationNumber) {
    struct Case {
        const char* task;  // nullptr: not set
        bool multi;
        int workstation;
        int shared, exclusive, defaultMode;
    };
    const Case cases[] = {
        {"5", true, 5, 0x40, 0x10, 66}, {"0", true, 0, 0x40, 0x10, 66},    {"99", true, 99, 0x40, 0x10, 66},
        {nullptr, false, 0, 0, 0, 2},   {"", false, 0, 0, 0, 2},           {"-1", false, 0, 0, 0, 2},
        {"x7", false, 0, 0, 0, 2},      {"$0A", true, 10, 0x40, 0x10, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.task ? c.task : "(unset)");
        ResetCore();
        if (c.task)
            ::setenv("TASK", c.task, 1);
        else
            ::unsetenv("TASK");
        StartupEnvironment();
        EXPECT_EQ(MultiUser(), c.multi);
        EXPECT_EQ(WorkstationNumber(), c.workstation);
        EXPECT_EQ(SharedOpenMode(), c.shared);
        EXPECT_EQ(ExclusiveOpenMode(), c.exclusive);
        EXPECT_EQ(DefaultFileMode(), c.defaultMode);
        ForceSingleUser();
        EXPECT_FALSE(MultiUser());
        EXPECT_EQ(WorkstationNumber(), 0);
        EXPECT_EQ(SharedOpenMode(), 0);
        EXPECT_EQ(ExclusiveOpenMode(), 0);
        EXPECT_EQ(DefaultFileMode(), c.defaultMode);  // kept from the start
    }
    ::unsetenv("TASK");
}

}  // namespace
}  // namespace vc::audit
