/*
 * Reads a descriptor to its end in 64 KiB chunks and retries interrupted reads; on any other
 * failure it returns errno and keeps what was already appended.
 */
#include "common/descriptor.h"

#include <cerrno>

namespace common {

int read_to_end(int descriptor, std::string& text, std::size_t expected) {
  text.reserve(text.size() + expected);
  char buffer[64 * 1024];
  while (true) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) return 0;
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace common
