/*
 * Ends the process either at once, flushing the standard streams and closing the log first because
 * std::_Exit does neither, or through the clean stop that saves pending teacher data and logs it.
 */
#include "app/process_end.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/logging.h"
#include "data_manager/data_system.h"

namespace app {

void exit_now(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  common::close_daily_log();
  std::_Exit(status);
}

void finish_clean_stop() {
  const int written = data_manager::stop_data_system();
  common::log_line("💾 停止前已保存 " + std::to_string(written) + " 位教师的数据");
  common::log_line("👋 服务已停止");
}

}  // namespace app
