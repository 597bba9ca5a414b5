// The server killed outright while 50 clients submit: after a restart every submission that was
// answered 201 is on disk, whole, with its files, and listings still work.

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

#include "submission_test_support.h"

namespace submission_tests {
namespace {

constexpr int client_count = 50;

// What one 201 answer promised: the record's file name as the server returned it, and whether the
// request carried an upload, which decides how many _files entries the record must hold after the
// restart.
struct Answered {
  std::string record;
  bool with_file = false;
};

// One client: submits until the server stops answering; keeps every 201 it got.
void submit_until_refused(unsigned short port, int client, const std::atomic<bool>& stop,
                          std::mutex& mutex, std::vector<Answered>& answered) {
  // Each client loops until the main thread sets stop, and index numbers its requests; the same
  // index goes into the record as "n".
  for (int index = 0; !stop.load(); ++index) {
    try {
      // Each request opens a fresh connection, so once the server is dead the connection or the
      // send throws and the client ends through the catch below.
      HttpClient http(port);
      // Every fourth request (index 3, 7, 11, ...) is a multipart upload and the rest are plain
      // JSON, so both write paths are in flight when the kill lands.
      const bool with_file = index % 4 == 3;
      HttpResponse response;
      if (with_file) {
        MultipartBody body;
        body.field("teacher", "teach")
            .field("activity_id", "断电")
            .field("student_id", std::to_string(client));
        body.field("data", Json{{"n", index}}.dump());
        // The upload's size depends on the client, for example 4113 bytes for client 17, so the
        // size check after the restart would catch a file that was cut short.
        body.file("files", "work.png", std::string(4096 + client, 'p'));
        response = post_multipart(http, body);
      } else {
        response = post_json(http, {{"teacher", "teach"},
                                    {"activity_id", "断电"},
                                    {"student_id", std::to_string(client)},
                                    {"n", index}});
      }
      // Only a 201 counts as a promise that the record is stored, so any other status is skipped
      // and the loop moves on to the next index.
      if (response.status != 201) continue;
      std::lock_guard<std::mutex> lock(mutex);
      // All clients and the waiting loop share this vector, so every push and every size check
      // happens under the same mutex.
      answered.push_back({json_of(response)["filename"], with_file});
    } catch (const std::exception&) {
      return;  // the server is gone
    }
  }
}

TEST(SubmissionCrash, EveryAnsweredSubmissionSurvivesAKill) {
  ServerProcess server;
  start_or_fail(server);
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<Answered> answered;
  std::vector<std::thread> clients;
  for (int client = 0; client < client_count; ++client) {
    // std::cref and std::ref pass stop, the mutex and the vector by reference; std::thread copies
    // its arguments otherwise, and an atomic or a mutex cannot be copied.
    clients.emplace_back(submit_until_refused, server.port(), client, std::cref(stop),
                         std::ref(mutex), std::ref(answered));
  }
  // Kill in the middle of the load, once plenty of submissions have been answered.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls every 20 ms, for at most 30 seconds, until 300 submissions have been answered; the lock
  // is held only for the size check so that clients are not held up.
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (answered.size() >= 300) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // SIGKILL gives the server no chance to finish writes or clean up, so only what it made durable
  // before answering can survive.
  ASSERT_TRUE(server.stop(SIGKILL).has_value());
  // stop is set after the kill, so the clients' last requests still go to a dead server and end in
  // the catch.
  stop = true;
  for (auto& client : clients) client.join();
  // Any count from 100 upward is accepted, so a slow run that reached the deadline short of 300
  // still checks a useful number of records.
  ASSERT_GE(answered.size(), 100u);
  RecordProperty("answered_before_the_kill", static_cast<int>(answered.size()));

  // The server is started again on the same home, so it reads the folders that were written before
  // the kill.
  start_or_fail(server);
  const fs::path data = server.home() / "templates" / "teach" / "data" / "断电";
  const fs::path uploads = server.home() / "templates" / "teach" / "uploads" / "断电";
  for (const Answered& submission : answered) {
    const fs::path path = data / submission.record;
    ASSERT_TRUE(fs::is_regular_file(path)) << submission.record;
    // Parsing with exceptions turned off yields a discarded value for a truncated file, which then
    // fails the is_object check instead of throwing.
    const Json record = Json::parse(test_support::read_text_file(path), nullptr, false);
    ASSERT_TRUE(record.is_object()) << submission.record;
    EXPECT_EQ(record["teacher"], "teach");
    EXPECT_TRUE(record.contains("n"));
    // A plain submission must list no files and an upload exactly one, whose saved file must have
    // the size recorded in its entry.
    ASSERT_EQ(record["_files"].size(), submission.with_file ? 1u : 0u) << submission.record;
    if (submission.with_file) {
      const Json& entry = record["_files"][0];
      EXPECT_EQ(fs::file_size(uploads / entry["saved_name"].get<std::string>()),
                entry["size"].get<std::uintmax_t>());
    }
  }

  HttpClient http(server.port());
  const HttpResponse listing =
      http.get("/api/submissions?teacher=teach&activity_id=%E6%96%AD%E7%94%B5&limit=1000000");
  ASSERT_EQ(listing.status, 200) << listing.body;
  const Json answer = json_of(listing);
  std::set<std::string> listed;
  for (const Json& record : answer["submissions"]) listed.insert(record["_filename"]);
  // total must equal the number of distinct names, so a record listed twice would make the two
  // differ.
  EXPECT_EQ(answer["total"], listed.size());
  for (const Answered& submission : answered) {
    EXPECT_TRUE(listed.count(submission.record)) << submission.record;
  }
  for (const std::string& name : listed) {
    EXPECT_EQ(name.find(".tmp."), std::string::npos) << "a half-written file is never listed";
  }
  // Submitting goes on as before.
  EXPECT_EQ(
      post_json(http, {{"teacher", "teach"}, {"activity_id", "断电"}, {"student_id", "x"}}).status,
      201);
}

}  // namespace
}  // namespace submission_tests
