#pragma once
// Start and stop of the data system: initialisation at start-up and the two background workers
// (auto-save of teacher data, purge of expired codes).

#include <chrono>
#include <functional>

namespace data_manager {

// How often each worker runs its pass.
struct WorkerIntervals {
  std::chrono::milliseconds auto_save{std::chrono::seconds(60)};
  std::chrono::milliseconds sms_cleanup{std::chrono::seconds(300)};
};

// Sets the intervals used by workers started afterwards (tests shorten them).
void set_worker_intervals(WorkerIntervals intervals);

// Starts the auto-save worker, which runs run_auto_save_pass after each interval until stopped.
// Gives false, starting nothing, when one is already running.
bool start_auto_save();

// Starts the code clean-up worker, which runs cleanup_expired_data after each interval until
// stopped. Gives false, starting nothing, when one is already running.
bool start_sms_cleanup();

// Wakes both workers, waits for them to finish their current pass and end. They can be started
// again afterwards.
void stop_background_workers();

// The clean stop: stops the workers, then writes every teacher's data changed since its last
// write. Gives how many teachers were written.
int stop_data_system();

// Replaces what initialize_data does to end the process (by default: flush the log and
// std::exit with the status). Tests install one that records the status.
void set_fatal_exit_handler(std::function<void(int)> handler);

// Ensures the folders, loads the account store and the shared data (logging their counts) and
// starts both workers. When the account store cannot be loaded it logs the fatal line and ends
// the process with status 1; gives false only if the exit handler returns.
bool initialize_data();

}  // namespace data_manager
