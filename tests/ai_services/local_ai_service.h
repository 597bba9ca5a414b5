#pragma once
// A local stand-in for the outside AI services, on 127.0.0.1 only: it speaks plain HTTP/1.1,
// records every request it gets (method, target, headers, body) and answers with what the test's
// responder says, optionally after a delay (a slow model).

#include <boost/asio.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ai_test {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lower_name) const {
    auto found = headers.find(lower_name);
    return found == headers.end() ? std::string() : found->second;
  }
};

struct CannedAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};
};

class LocalAiService {
 public:
  using Responder = std::function<CannedAnswer(const RecordedRequest&)>;

  explicit LocalAiService(Responder responder)
      : responder_(std::move(responder)),
        acceptor_(context_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    port_ = acceptor_.local_endpoint().port();
    accept_thread_ = std::thread([this] { accept_loop(); });
  }

  ~LocalAiService() {
    stopping_ = true;
    // Wakes the blocking accept with one last connection of our own.
    try {
      boost::asio::io_context wake_context;
      boost::asio::ip::tcp::socket wake(wake_context);
      wake.connect({boost::asio::ip::make_address("127.0.0.1"), port_});
    } catch (const std::exception&) {
    }
    accept_thread_.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& socket : open_sockets_) {
        boost::system::error_code ignored;
        socket->shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
      }
    }
    for (auto& thread : connection_threads_) thread.join();
  }

  LocalAiService(const LocalAiService&) = delete;
  LocalAiService& operator=(const LocalAiService&) = delete;

  unsigned short port() const { return port_; }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  std::size_t request_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
  }
  // Requests whose answer is still being held back (the model is "thinking").
  int requests_in_progress() const { return in_progress_; }

 private:
  using Socket = boost::asio::ip::tcp::socket;

  void accept_loop() {
    while (!stopping_) {
      auto socket = std::make_shared<Socket>(context_);
      boost::system::error_code error;
      acceptor_.accept(*socket, error);
      if (error || stopping_) break;
      std::lock_guard<std::mutex> lock(mutex_);
      open_sockets_.push_back(socket);
      connection_threads_.emplace_back([this, socket] { serve(socket); });
    }
  }

  // Reads one request: the head up to the blank line, then Content-Length bytes of body.
  // Plain Asio and text parsing keep this helper free of Beast, whose configuration differs
  // between the libraries the tests link.
  static bool read_request(Socket& socket, std::string& pending, RecordedRequest& recorded,
                           bool& keep_alive) {
    boost::system::error_code error;
    std::size_t head_end = std::string::npos;
    while ((head_end = pending.find("\r\n\r\n")) == std::string::npos) {
      char buffer[65536];
      const std::size_t count = socket.read_some(boost::asio::buffer(buffer), error);
      if (error) return false;
      pending.append(buffer, count);
    }
    std::istringstream head(pending.substr(0, head_end));
    std::string line;
    std::getline(head, line);
    std::istringstream request_line(line);
    std::string version;
    request_line >> recorded.method >> recorded.target >> version;
    keep_alive = version == "HTTP/1.1";
    while (std::getline(head, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (char& letter : name) letter = static_cast<char>(std::tolower(letter));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
      recorded.headers[name] = value;
    }
    if (recorded.header("connection") == "close") keep_alive = false;
    const std::size_t length = std::stoul("0" + recorded.header("content-length"));
    pending.erase(0, head_end + 4);
    while (pending.size() < length) {
      char buffer[65536];
      const std::size_t count = socket.read_some(boost::asio::buffer(buffer), error);
      if (error) return false;
      pending.append(buffer, count);
    }
    recorded.body = pending.substr(0, length);
    pending.erase(0, length);
    return true;
  }

  static std::string reason(int status) {
    switch (status) {
      case 200: return "OK";
      case 400: return "Bad Request";
      case 401: return "Unauthorized";
      case 403: return "Forbidden";
      case 404: return "Not Found";
      case 500: return "Internal Server Error";
      default: return "Status";
    }
  }

  void serve(const std::shared_ptr<Socket>& socket) {
    std::string pending;
    while (!stopping_) {
      RecordedRequest recorded;
      bool keep_alive = false;
      if (!read_request(*socket, pending, recorded, keep_alive)) return;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(recorded);
      }
      const CannedAnswer canned = responder_(recorded);
      ++in_progress_;
      hold(canned.delay);
      --in_progress_;
      if (stopping_) return;
      const std::string answer = "HTTP/1.1 " + std::to_string(canned.status) + " " +
                                 reason(canned.status) + "\r\nContent-Type: " +
                                 canned.content_type + "\r\nContent-Length: " +
                                 std::to_string(canned.body.size()) + "\r\nConnection: " +
                                 (keep_alive ? "keep-alive" : "close") + "\r\n\r\n" + canned.body;
      boost::system::error_code error;
      boost::asio::write(*socket, boost::asio::buffer(answer), error);
      if (error || !keep_alive) return;
    }
  }

  void hold(std::chrono::milliseconds delay) {
    const auto until = std::chrono::steady_clock::now() + delay;
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  Responder responder_;
  boost::asio::io_context context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> in_progress_{0};
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::shared_ptr<Socket>> open_sockets_;
  std::vector<std::thread> connection_threads_;
  std::thread accept_thread_;
};

// A chat-completions answer whose first choice holds `content`.
inline std::string chat_answer(const std::string& content) {
  nlohmann::ordered_json answer = {
      {"id", "chatcmpl-local"},
      {"choices", nlohmann::ordered_json::array(
                      {{{"index", 0},
                        {"message", {{"role", "assistant"}, {"content", content}}},
                        {"finish_reason", "stop"}}})},
      {"usage", {{"prompt_tokens", 10}, {"completion_tokens", 20}, {"total_tokens", 30}}}};
  return answer.dump();
}

}  // namespace ai_test
