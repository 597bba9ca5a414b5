#pragma once
// A response body that streams one byte range of a file in 64 KiB pieces, so a large
// download never sits in memory.

#include <boost/beast/core/file.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <utility>

namespace web {

struct FileRangeBody {
  struct value_type {
    boost::beast::file file;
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
      body_.file.seek(body_.offset, error);
      remaining_ = body_.length;
    }

    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& error) {
      std::uint64_t amount = std::min<std::uint64_t>(remaining_, sizeof(buffer_));
      if (amount == 0) {
        error = {};
        return boost::none;
      }
      std::size_t read = body_.file.read(buffer_, static_cast<std::size_t>(amount), error);
      if (error) return boost::none;
      if (read == 0) {
        // The file shrank while it was being sent.
        error = boost::beast::http::error::short_read;
        return boost::none;
      }
      remaining_ -= read;
      return {{const_buffers_type(buffer_, read), remaining_ > 0}};
    }

   private:
    value_type& body_;
    std::uint64_t remaining_ = 0;
    char buffer_[64 * 1024];
  };
};

}  // namespace web
