// Twenty page generations held open by a slow model must not slow down what students do
// meanwhile: submissions, published pages and front-end pages keep their normal latency,
// because generations run on the server's separate slow pool.

#include <algorithm>
#include <thread>

#include "ai_api_fixture.h"

namespace ai_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGenerations = 20;
constexpr auto kModelDelay = std::chrono::seconds(4);

class PoolSeparationTest : public AiApiTest {};

// The slowest of `count` sequential requests, each on a fresh connection and answered 2xx.
std::chrono::milliseconds slowest_of(int count, const std::function<int()>& request) {
  std::chrono::milliseconds slowest{0};
  for (int index = 0; index < count; ++index) {
    const auto start = Clock::now();
    const int status = request();
    EXPECT_TRUE(status >= 200 && status < 300) << status;
    slowest = std::max(slowest,
                       std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
  }
  return slowest;
}

TEST_F(PoolSeparationTest, StudentsAreServedWhileGenerationsWait) {
  test_support::write_text_file(site() / "lesson/index.html", "<html>课堂</html>");
  const unsigned short port = server_.port();
  const auto submit = [port] {
    HttpClient client(port);
    const Json record = {{"teacher", "teach"}, {"activity_id", "lesson"}, {"student_id", "s1"},
                         {"answer1", "A"}};
    return client.post_json("/api/submit", record.dump()).status;
  };
  const auto published_page = [port] {
    return HttpClient(port).get("/templates/teach/lesson/index.html").status;
  };
  const auto front_end_page = [port] { return HttpClient(port).get("/login.html").status; };

  const auto baseline = std::max({slowest_of(10, submit), slowest_of(10, published_page),
                                  slowest_of(10, front_end_page)});

  respond_with([](const RecordedRequest&) {
    return CannedAnswer{200, chat_answer(kGeneratedPage), "application/json", kModelDelay};
  });
  std::string session_cookie;
  for (const auto& [name, value] : admin_->cookies()) {
    session_cookie += (session_cookie.empty() ? "" : "; ") + name + "=" + value;
  }
  std::vector<std::thread> generations;
  std::vector<int> statuses(kGenerations, 0);
  const auto generation_start = Clock::now();
  for (int index = 0; index < kGenerations; ++index) {
    generations.emplace_back([&, index] {
      const Json body = {{"prompt", "慢模型"}, {"targetFolder", "slow"},
                         {"fileName", "page" + std::to_string(index)}};
      statuses[index] = HttpClient(port)
                            .request("POST", "/api/ai/generate-page", body.dump(),
                                     {{"Content-Type", "application/json"},
                                      {"Cookie", session_cookie}})
                            .status;
    });
  }
  // Wait until the slow pool is full: its workers are all held by the model.
  while (service_->requests_in_progress() < 8 && Clock::now() - generation_start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(service_->requests_in_progress(), 8);

  const auto during = std::max({slowest_of(20, submit), slowest_of(20, published_page),
                                slowest_of(20, front_end_page)});
  const int held_while_measuring = service_->requests_in_progress();
  for (auto& thread : generations) thread.join();
  const auto total = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - generation_start);

  std::cout << "baseline slowest " << baseline.count() << " ms; while " << held_while_measuring
            << " generations were held, slowest " << during.count() << " ms; all " << kGenerations
            << " generations answered after " << total.count() << " ms\n";
  EXPECT_GE(held_while_measuring, 8);
  EXPECT_LT(during, std::max(std::chrono::milliseconds(300), baseline * 10));
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), kGenerations);
  EXPECT_EQ(service_->request_count(), static_cast<std::size_t>(kGenerations));
}

}  // namespace
}  // namespace ai_test
