// The on-screen clock: a thread that writes the time hh:nn at (74, 24) once
// a second while the status line shows its fields.
#pragma once

namespace vc::console {

void ClockStart();
void ClockStop();
bool ClockRunning();
void ClockEnable(bool on);
bool ClockEnabled();
// Writes the current time with the attribute already at (74, 24).
void DrawClock();

}  // namespace vc::console
