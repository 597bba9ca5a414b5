#pragma once
// An open file descriptor owned by one scope.

#include <unistd.h>

#include <cstddef>
#include <string>

namespace common {

class Descriptor {
 public:
  explicit Descriptor(int value = -1) : value_(value) {}
  ~Descriptor() {
    if (value_ >= 0) ::close(value_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : value_(other.value_) { other.value_ = -1; }
  Descriptor& operator=(Descriptor&&) = delete;

  int get() const { return value_; }
  // Closes now and tells whether the close succeeded (a late write error shows here).
  bool close() {
    const int value = value_;
    value_ = -1;
    return ::close(value) == 0;
  }

 private:
  int value_;
};

// Appends what is left to read from the descriptor to `text`, reserving `expected` bytes first.
// Gives 0, or the error number of the read that failed.
int read_to_end(int descriptor, std::string& text, std::size_t expected = 0);

}  // namespace common
