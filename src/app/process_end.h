#pragma once
// How the process ends: at once with a status, or after the clean stop that saves what is pending.

namespace app {

// Flushes the standard streams, closes the daily log and ends the process at once with the
// status; background threads are not waited for.
[[noreturn]] void exit_now(int status);

// The clean stop shared by stop signals and the console's confirmed close: stops the background
// workers, writes every teacher's data changed since the last auto-save and logs both lines.
void finish_clean_stop();

}  // namespace app
