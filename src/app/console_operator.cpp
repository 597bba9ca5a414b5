/*
 * Holds one process-wide operator record behind a mutex; reads return a copy and writes replace it
 * whole under the lock.
 */
#include "app/console_operator.h"

#include <mutex>

namespace app {

namespace {

std::mutex operator_mutex;
common::Json current_operator;  // guarded by operator_mutex

}  // namespace

common::Json console_operator() {
  std::lock_guard lock(operator_mutex);
  return current_operator;
}

void set_console_operator(common::Json record) {
  std::lock_guard lock(operator_mutex);
  current_operator = std::move(record);
}

}  // namespace app
