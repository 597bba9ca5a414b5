#pragma once
// A stand-in for the SMS gateway in tests: an HTTPS server on 127.0.0.1 with a self-signed
// certificate made by the openssl command, recording every submission and answering as told.
// Its HTTP is written by hand: Beast's HTTP templates must not be instantiated in test code,
// whose support library is built with another Beast string-view setting than the server code.

#include <sys/socket.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/crypto.h"
#include "common/json_file.h"

namespace sms_test {

namespace asio = boost::asio;

struct Certificate {
  std::filesystem::path certificate_file;
  std::filesystem::path key_file;
};

// Makes a self-signed certificate whose only subject name is the DNS name `name`.
inline Certificate make_certificate(const std::filesystem::path& folder, const std::string& name) {
  Certificate made{folder / (name + ".crt"), folder / (name + ".key")};
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout '" +
                              made.key_file.string() + "' -out '" + made.certificate_file.string() +
                              "' -subj '/CN=" + name + "' -addext 'subjectAltName=DNS:" + name +
                              "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed: " + command);
  return made;
}

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::string content_type;
  std::string body;
};

// The JSON text carried Base64-encoded in a submission body (empty when it is not Base64).
inline std::string decoded_body(const std::string& body) {
  std::string text;
  if (!common::base64_decode(body, text)) return "";
  return text;
}

// The code in a submission: the only element of the list held as text in `params`.
inline std::string submitted_code(const ReceivedRequest& request) {
  const common::Json fields = common::Json::parse(decoded_body(request.body));
  return common::Json::parse(fields.at("params").get<std::string>()).at(0).get<std::string>();
}

// How the gateway treats a connection.
enum class Behaviour {
  answer,       // TLS, then an answer to every request
  silent,       // accepts the TCP connection and never says anything, not even TLS
  hold_request  // TLS, reads the request, then never answers
};

class TestGateway {
 public:
  explicit TestGateway(const Certificate& certificate, Behaviour behaviour = Behaviour::answer)
      : behaviour_(behaviour), acceptor_(context_, {asio::ip::address_v4::loopback(), 0}) {
    tls_.use_certificate_chain_file(certificate.certificate_file.string());
    tls_.use_private_key_file(certificate.key_file.string(), asio::ssl::context::pem);
    port_ = acceptor_.local_endpoint().port();
    accept_thread_ = std::thread([this] { accept_loop(); });
  }

  ~TestGateway() {
    stopping_ = true;
    {
      // Wakes the blocked accept with one last connection.
      asio::ip::tcp::socket waker(context_);
      boost::system::error_code ignored;
      waker.connect({asio::ip::address_v4::loopback(), port_}, ignored);
    }
    accept_thread_.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int descriptor : descriptors_) ::shutdown(descriptor, SHUT_RDWR);
    }
    for (auto& thread : connection_threads_) thread.join();
  }

  unsigned short port() const { return port_; }
  std::string url() const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/sms/tmpsubmit";
  }

  void answer_with(int status, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_status_ = status;
    answer_body_ = std::move(body);
  }

  std::vector<ReceivedRequest> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // TCP connections accepted so far (a reused connection counts once).
  int connections() const { return connections_.load(); }

 private:
  void accept_loop() {
    while (true) {
      asio::ip::tcp::socket socket(context_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      if (stopping_) return;
      if (error) continue;
      connections_ += 1;
      std::lock_guard<std::mutex> lock(mutex_);
      descriptors_.push_back(socket.native_handle());
      connection_threads_.emplace_back(
          [this, connection = std::move(socket)]() mutable { serve(std::move(connection)); });
    }
  }

  // Forgets the connection's descriptor while it is still open, so the destructor never shuts
  // down a number the system has handed out again.
  void forget_descriptor(int descriptor) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase(descriptors_, descriptor);
  }

  void serve(asio::ip::tcp::socket socket) {
    const int descriptor = socket.native_handle();
    boost::system::error_code error;
    if (behaviour_ == Behaviour::silent) {
      char byte = 0;
      while (!error) socket.read_some(asio::buffer(&byte, 1), error);
      forget_descriptor(descriptor);
      return;
    }
    asio::ssl::stream<asio::ip::tcp::socket> stream(std::move(socket), tls_);
    stream.handshake(asio::ssl::stream_base::server, error);
    std::string buffer;
    while (!error) {
      ReceivedRequest request;
      bool keep_alive = true;
      if (!read_request(stream, buffer, request, keep_alive)) break;
      if (behaviour_ == Behaviour::hold_request) {
        char byte = 0;
        while (!error) stream.read_some(asio::buffer(&byte, 1), error);
        break;
      }
      asio::write(stream, asio::buffer(record_and_answer(request)), error);
      if (!keep_alive) break;
    }
    stream.shutdown(error);
    forget_descriptor(descriptor);
  }

  // Reads one HTTP/1.1 request (head, then a Content-Length body). The client under test is
  // libcurl, which sends exactly that; anything else ends the connection.
  static bool read_request(asio::ssl::stream<asio::ip::tcp::socket>& stream, std::string& buffer,
                           ReceivedRequest& request, bool& keep_alive) {
    boost::system::error_code error;
    const std::size_t head_size =
        asio::read_until(stream, asio::dynamic_buffer(buffer), "\r\n\r\n", error);
    if (error) return false;
    const std::string head = buffer.substr(0, head_size);
    buffer.erase(0, head_size);
    std::size_t content_length = 0;
    std::size_t line_start = 0;
    for (std::size_t line_end; (line_end = head.find("\r\n", line_start)) != std::string::npos;
         line_start = line_end + 2) {
      const std::string line = head.substr(line_start, line_end - line_start);
      if (line_start == 0) {
        request.method = line.substr(0, line.find(' '));
        const std::size_t target_start = line.find(' ') + 1;
        request.target = line.substr(target_start, line.find(' ', target_start) - target_start);
        continue;
      }
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (char& character : name) character = static_cast<char>(std::tolower(character));
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      if (name == "content-length") content_length = std::stoul(value);
      if (name == "content-type") request.content_type = value;
      if (name == "connection" && value == "close") keep_alive = false;
    }
    if (buffer.size() < content_length) {
      asio::read(stream, asio::dynamic_buffer(buffer),
                 asio::transfer_exactly(content_length - buffer.size()), error);
      if (error) return false;
    }
    request.body = buffer.substr(0, content_length);
    buffer.erase(0, content_length);
    return true;
  }

  std::string record_and_answer(const ReceivedRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    return "HTTP/1.1 " + std::to_string(answer_status_) +
           " Test\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(answer_body_.size()) + "\r\n\r\n" + answer_body_;
  }

  const Behaviour behaviour_;
  asio::io_context context_;
  asio::ssl::context tls_{asio::ssl::context::tls_server};
  asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread accept_thread_;
  std::mutex mutex_;
  std::vector<int> descriptors_;
  std::vector<std::thread> connection_threads_;
  std::vector<ReceivedRequest> requests_;
  int answer_status_ = 200;
  std::string answer_body_ = R"({"rspcod": "success", "mgsGroup": "test", "success": true})";
};

}  // namespace sms_test
