// Copies of the screens a test's program runs dump, for comparing the
// screens of two builds byte for byte.
#pragma once

#include <string>

namespace vc::admin::test {

// With VATCONV_TEST_SCREENS_DIR set, copies the file of screens a program
// run dumped (--dump-screen) into that directory as
// <test program>.<suite>.<test>-<n>.screens: the test's full name ('/' of
// parameterised names made '_') and n = 001, 002, ... for the runs of that
// test, in the order their copies are made. A run that left no file still
// takes its number. Unset or empty: nothing happens.
void KeepScreens(const std::string& dumpFile);

// For runs started in one place and waited for in another: the started
// process's file of screens, noted at the start, is kept (as KeepScreens)
// when the run is waited for. A pid not noted is passed over.
void NoteScreens(int pid, const std::string& dumpFile);
void KeepScreensOf(int pid);

}  // namespace vc::admin::test
