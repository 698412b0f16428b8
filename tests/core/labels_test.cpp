/*
 * Checks exits that jump out of nested calls to a handler named by a text label. RaiseLabel
 * throws, the frames in between unwind as for any exception, and CatchLabel, called inside a
 * catch-all handler, returns if the label is its own or throws the exception on. The helper
 * functions form a chain from the owner through a middle handler down to three nested frames, and
 * they write to one shared log that shows the order of events.
 */
#include "core/labels.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vc {
namespace {

// A frame with a clean-up part that records itself when unwound.
struct CleanUp {
    // A reference, because the entries are read after the frames are gone; the log must outlive
    // them.
    std::vector<std::string>& log;
    std::string name;
    ~CleanUp() { log.push_back(name); }
};

void Level3(std::vector<std::string>& log, std::string_view label) {
    CleanUp c{log, "frame3"};
    RaiseLabel(label);
}
void Level2(std::vector<std::string>& log, std::string_view label) {
    CleanUp c{log, "frame2"};
    Level3(log, label);
}
void Level1(std::vector<std::string>& log, std::string_view label) {
    CleanUp c{log, "frame1"};
    Level2(log, label);
}

// A handler for "x" between the raise and the owner: passes other labels on.
void MiddleOwnsX(std::vector<std::string>& log, std::string_view label) {
    try {
        Level1(log, label);
    } catch (...) {
        // Logged before the call, because CatchLabel leaves by exception when the label is not
        // "x". An entry "middle" without "middle took it" therefore means the label was passed on.
        log.push_back("middle");
        CatchLabel("x");
        log.push_back("middle took it");
    }
}

bool OwnerOfXproc(std::vector<std::string>& log, std::string_view label) {
    bool result = false;
    try {
        MiddleOwnsX(log, label);
        // Reached whenever the call returns normally, also after the middle handler has taken the
        // label. False means that the label ended here.
        result = true;
    } catch (...) {
        CatchLabel("XPROC");
        log.push_back("owner took it");
    }
    return result;
}

TEST(LabelledExit, UnwindsThroughOtherHandlersToItsOwnerCaseBlind) {
    std::vector<std::string> log;
    EXPECT_FALSE(OwnerOfXproc(log, "xproc"));
    EXPECT_EQ(log, (std::vector<std::string>{"frame3", "frame2", "frame1", "middle", "owner took it"}));

    log.clear();
    EXPECT_TRUE(OwnerOfXproc(log, "X"));  // taken by the middle handler
    EXPECT_EQ(log.back(), "middle took it");
}

TEST(LabelledExit, UnmatchedLabelAndOtherExceptionsPassUnchanged) {
    std::vector<std::string> log;
    try {
        // Begins with the middle handler's "x" but must not match it, since whole labels are
        // compared.
        OwnerOfXproc(log, "x999");
        FAIL();
    } catch (const EJmp& e) {
        EXPECT_STREQ(e.what(), "x999");
    }
    // The inner handler must let an exception that is no label through with its type and text
    // intact.
    try {
        try {
            throw std::runtime_error("bad free");
        } catch (...) {
            CatchLabel("x");
        }
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "bad free");
    }
}

TEST(LabelledExit, ClassHandlerTakesAnyLabelBeforeTheOwner) {
    bool ownerSaw = false, classSaw = false;
    try {
        try {
            RaiseLabel("xedit");
        } catch (...) {
            // Returns for a label of any name, so the outer handler never runs. The logic_error
            // below shows that other exceptions still go on.
            CatchAnyLabel();
            classSaw = true;
        }
    } catch (...) {
        ownerSaw = true;
    }
    EXPECT_TRUE(classSaw);
    EXPECT_FALSE(ownerSaw);
    EXPECT_THROW(
        {
            try {
                throw std::logic_error("other");
            } catch (...) {
                CatchAnyLabel();
            }
        },
        std::logic_error);
}

TEST(LabelledExit, LabelsCompareCaseBlindOnLatinLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"MemoExit", "memoexit", true}, {"Xedit", "xedit", true}, {"x99RR", "X99rr", true},
        {"x999", "x9999", false},       {"x", "", false},         {"\x80", "\x98", false},  // Greek capital/small
    };
    for (const auto& c : cases) EXPECT_EQ(SameLabel(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace vc
