// Console start-up and end, and the system record file.
#pragma once

#include <functional>

namespace vc::console {

// Once when the program starts, after the device is set: cursor shape 1.
void ConsoleOpen();
// Once at program end: stops the clock thread.
void ConsoleClose();
// The console start-up of the entry point: loads SYSTEM.UIO (a missing file
// is a fatal error), adjusts the expression separators, upgrades an old
// record in memory, starts the clock and draws the status line.
void ConsoleStartup();

// Reads SYSTEM.UIO over the record in memory; false when it can't be opened.
bool LoadSystemRecord();
// Writes the record back (nothing while saving is suppressed).
void SaveSystemRecord();
void SuppressSystemRecordSave(bool suppressed);

// Runs a program body and gives 1 after a fatal error. RunMain does the same
// for every program end; this serves callers outside RunMain.
int RunWithFatalExit(const std::function<int()>& body);

}  // namespace vc::console
