#pragma once
// A response body that streams one byte range of an open file in pieces of at most 64 KiB, so
// a large download never sits in memory and a small file costs a buffer of its own size only.

#include <unistd.h>

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

#include "web/open_file.h"

namespace web {

struct FileRangeBody {
  struct value_type {
    std::shared_ptr<const OpenFile> file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };

  static std::uint64_t size(const value_type& body) { return body.length; }

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;

    template <bool is_request, class Fields>
    writer(boost::beast::http::header<is_request, Fields>&, value_type& body) : body_(body) {}

    void init(boost::beast::error_code& error) {
      error = {};
      position_ = body_.offset;
      remaining_ = body_.length;
      buffer_size_ = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, kPieceSize));
      if (buffer_size_ > 0) buffer_ = std::make_unique<char[]>(buffer_size_);
    }

    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& error) {
      const std::size_t amount =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_size_));
      if (amount == 0) {
        error = {};
        return boost::none;
      }
      ssize_t read = 0;
      do {
        read = ::pread(body_.file->descriptor(), buffer_.get(), amount,
                       static_cast<off_t>(position_));
      } while (read < 0 && errno == EINTR);
      if (read < 0) {
        error = boost::beast::error_code(errno, boost::system::system_category());
        return boost::none;
      }
      if (read == 0) {
        // The file shrank while it was being sent.
        error = boost::beast::http::error::short_read;
        return boost::none;
      }
      error = {};
      position_ += static_cast<std::uint64_t>(read);
      remaining_ -= static_cast<std::uint64_t>(read);
      return {{const_buffers_type(buffer_.get(), static_cast<std::size_t>(read)), remaining_ > 0}};
    }

   private:
    static constexpr std::uint64_t kPieceSize = 64 * 1024;
    value_type& body_;
    std::uint64_t position_ = 0;
    std::uint64_t remaining_ = 0;
    std::size_t buffer_size_ = 0;
    std::unique_ptr<char[]> buffer_;
  };
};

}  // namespace web
