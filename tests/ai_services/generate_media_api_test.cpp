// Image generation and the video placeholder over HTTP, against a local service that speaks the
// image protocol and serves the picture.

#include "ai_api_fixture.h"
#include "ai_services/image_client.h"
#include "common/text.h"

namespace ai_test {
namespace {

namespace fs = std::filesystem;
using GenerateMediaApiTest = AiApiTest;

// Builds a generate-image body with a fixed prompt. Only the file name and the target folder vary.
Json image_request(const std::string& file_name, const std::string& folder = "pics") {
  return {{"prompt", "一只橘猫"}, {"targetFolder", folder}, {"fileName", file_name}};
}

// Full success path. The folder and file name are trimmed and the inner space becomes "_". Two
// requests reach the local service: first a POST to the image path, then a GET of the picture
// address from its answer.
TEST_F(GenerateMediaApiTest, GeneratesDownloadsAndSavesThePicture) {
  const JsonAnswer answer =
      post(*admin_, "/api/ai/generate-image",
           {{"prompt", " 一只橘猫 "}, {"targetFolder", " pics/cats "}, {"fileName", " a b.png "}});
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  EXPECT_EQ(answer.body, Json({{"success", true},
                               {"imageUrl", "/templates/teach/pics/cats/a_b.png"},
                               {"message", "图片生成成功"}}));
  // The saved file holds exactly the bytes the local service served.
  EXPECT_EQ(test_support::read_text_file(site() / "pics/cats/a_b.png"), kPicture);

  const auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, kImagePath);
  EXPECT_EQ(requests[0].header("authorization"), std::string("Bearer ") + kImageKey);
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  // The expected body comes from image_request_body with the untrimmed prompt, so the prompt is
  // forwarded without trimming.
  EXPECT_EQ(requests[0].body, ai_services::image_request_body(" 一只橘猫 ", "qwen-image-plus").dump());
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].target, "/picture/cat.png");
  // An empty header value means the header was absent: the download carries no key.
  EXPECT_EQ(requests[1].header("authorization"), "");

  // Served at the address the answer gives.
  const HttpResponse served = admin_->get("/templates/teach/pics/cats/a_b.png");
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, kPicture);
}

// A ".png" ending is recognised in any letter case. Any other extension gets ".png" appended
// rather than replaced. Leading path parts are dropped, so "../x.png" saves as "x.png" inside the
// target folder.
TEST_F(GenerateMediaApiTest, FileNamesAlwaysEndInPng) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cat", "cat.png"}, {"cat.PNG", "cat.PNG"}, {"cat.jpg", "cat.jpg.png"}, {"../x.png", "x.png"}};
  for (const auto& [requested, saved] : cases) {
    const JsonAnswer answer = post(*admin_, "/api/ai/generate-image", image_request(requested));
    EXPECT_EQ(answer.body["imageUrl"], "/templates/teach/pics/" + saved) << requested;
    EXPECT_TRUE(fs::is_regular_file(site() / "pics" / saved)) << requested;
  }
}

// The image model is chosen from the request's "model", then image_model.model, then the first
// available_models entry. When none of these exist the answer is 500. An empty base_url is refused
// with its own message.
TEST_F(GenerateMediaApiTest, ModelChoice) {
  Json config = get(*admin_, "/api/ai/config").body["config"];
  ASSERT_EQ(post(*admin_, "/api/ai/generate-image",
                 {{"prompt", "p"}, {"targetFolder", "x"}, {"fileName", "f"}, {"model", "wanx-v1"}})
                .status,
            200);
  EXPECT_EQ(Json::parse(service_->requests().front().body)["model"], "wanx-v1");

  config["image_model"]["model"] = "";
  ASSERT_EQ(post(*admin_, "/api/ai/config", config).status, 200);
  ASSERT_EQ(post(*admin_, "/api/ai/generate-image", image_request("f")).status, 200);
  // The first generation made requests 0 (POST) and 1 (GET), so index 2 is the POST of the second
  // generation.
  EXPECT_EQ(Json::parse(service_->requests()[2].body)["model"], "Qwen-Image-Plus");

  config["image_model"]["available_models"] = Json::array();
  ASSERT_EQ(post(*admin_, "/api/ai/config", config).status, 200);
  const JsonAnswer no_model = post(*admin_, "/api/ai/generate-image", image_request("f"));
  EXPECT_EQ(no_model.status, 500);
  EXPECT_EQ(no_model.message(), "未指定图像模型");

  config["image_model"]["model"] = "m";
  config["image_model"]["base_url"] = "";
  ASSERT_EQ(post(*admin_, "/api/ai/config", config).status, 200);
  EXPECT_EQ(post(*admin_, "/api/ai/generate-image", image_request("f")).message(),
            "图像模型 base_url 未配置");
}

// Here sign-in comes first: an anonymous empty body gets 403. After that, the prompt, folder and
// file name are checked in order and answer 200 with success false. A folder leaving the site
// answers 400.
TEST_F(GenerateMediaApiTest, ChecksInOrder) {
  HttpClient anonymous(server_.port());
  const JsonAnswer anonymous_answer = post(anonymous, "/api/ai/generate-image", Json::object());
  EXPECT_EQ(anonymous_answer.status, 403);
  EXPECT_EQ(anonymous_answer.message(), "请先登录");
  struct Case {
    Json body;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"targetFolder", "a"}, {"fileName", "b"}}, 200, "提示词不能为空"},
      {{{"prompt", "p"}, {"targetFolder", " "}, {"fileName", "b"}}, 200, "保存文件夹不能为空"},
      {{{"prompt", "p"}, {"targetFolder", "a"}}, 200, "文件名不能为空"},
      {{{"prompt", "p"}, {"targetFolder", "../other"}, {"fileName", "b"}}, 400, "无效的文件夹路径"},
  };
  for (const auto& test : cases) {
    const JsonAnswer answer = post(*admin_, "/api/ai/generate-image", test.body);
    EXPECT_EQ(answer.status, test.status) << test.body.dump();
    EXPECT_EQ(answer.body, Json({{"success", false}, {"message", test.message}}));
  }
  // Raw bodies are sent to reach cases the Json helper cannot express: a top-level array and a
  // numeric prompt. Both end in 500.
  for (const std::string body : {"[]", "{\"prompt\":1,\"targetFolder\":\"a\",\"fileName\":\"b\"}"}) {
    const JsonAnswer answer = post_raw(*admin_, "/api/ai/generate-image", body, "application/json");
    EXPECT_EQ(answer.status, 500) << body;
    EXPECT_EQ(answer.body["success"], false);
  }
  // None of these refusals reached the local service.
  EXPECT_EQ(service_->request_count(), 0u);
}

// Three failures after the checks: the service refuses, the answer holds no image address, or the
// download fails. Each answers the same generic 500, and the detail appears only in the server
// log. The target folder is created but stays empty.
TEST_F(GenerateMediaApiTest, GenerationFailuresAnswer500AndLeaveTheFolder) {
  struct Case {
    std::string name;
    std::function<CannedAnswer(const RecordedRequest&)> answer;
    std::string log_line;
  };
  const std::vector<Case> cases = {
      {"service refuses",
       [](const RecordedRequest&) { return CannedAnswer{400, R"({"code":"InvalidParameter"})"}; },
       "响应内容: {\"code\":\"InvalidParameter\"}"},
      {"text items only",
       [](const RecordedRequest&) {
         return CannedAnswer{200, R"({"output":{"choices":[{"message":{"content":[{"text":"无图"}]}}]}})"};
       },
       "⚠️ 未找到图片URL，响应: {\"output\":{\"choices\":[{\"message\":{\"content\":[{\"text\":\"无图\"}]}}]}}"},
      {"picture address gone",
       [this](const RecordedRequest& request) {
         if (request.method == "GET") return CannedAnswer{404, "missing"};
         return standard_answer(request);
       },
       "❌ 下载图片失败: HTTP 404"},
  };
  for (const auto& test : cases) {
    // Replaces the local service's handler for the requests that follow.
    respond_with(test.answer);
    const JsonAnswer answer = post(*admin_, "/api/ai/generate-image", image_request("f", "failed"));
    EXPECT_EQ(answer.status, 500) << test.name;
    EXPECT_EQ(answer.body, Json({{"success", false}, {"message", "图片生成失败"}})) << test.name;
    EXPECT_NE(server_log().find(test.log_line), std::string::npos) << test.name;
  }
  EXPECT_TRUE(fs::is_directory(site() / "failed"));
  EXPECT_TRUE(fs::is_empty(site() / "failed"));
}

// Through the prepare_server override, the server process gets a one-second download limit in its
// environment.
class SlowDownloadTest : public AiApiTest {
  void prepare_server(test_support::ServerProcess& server) override {
    server.set_environment("AI_TEST_DOWNLOAD_TIMEOUT_SECONDS", "1");
  }
};

// The picture arrives after 4 seconds, past the 1-second limit. The log line differs from the HTTP
// 404 case, and no partial file is left behind.
TEST_F(SlowDownloadTest, PictureThatDoesNotArriveInTimeIsAFailure) {
  respond_with([this](const RecordedRequest& request) {
    if (request.method == "GET") {
      return CannedAnswer{200, kPicture, "image/png", std::chrono::seconds(4)};
    }
    return standard_answer(request);
  });
  const JsonAnswer answer = post(*admin_, "/api/ai/generate-image", image_request("slow"));
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.message(), "图片生成失败");
  EXPECT_NE(server_log().find("❌ 下载和保存图片失败: "), std::string::npos);
  EXPECT_FALSE(fs::exists(site() / "pics/slow.png"));
}

// The video route calls no service. It writes a three-line text placeholder named after the last
// component of the trimmed activityName: "unit1/clip" becomes clip.mp4 in that folder.
TEST_F(GenerateMediaApiTest, VideoPlaceholder) {
  const JsonAnswer answer = post(*admin_, "/api/ai/generate-video",
                                 {{"prompt", "海浪拍岸"}, {"activityName", " unit1/clip "},
                                  {"files", {"a.png"}}});
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, Json({{"success", true},
                               {"folder", "unit1/clip"},
                               {"message", "视频生成成功（模拟模式）"}}));
  const std::string text = test_support::read_text_file(site() / "unit1/clip/clip.mp4");
  const auto lines = common::split(text, '\n');
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0], "这是模拟生成的视频文件，实际内容为文本。");
  EXPECT_EQ(lines[1], "提示词：海浪拍岸");
  // Only the "20" prefix of the year is checked, so the test does not depend on the exact moment.
  EXPECT_EQ(lines[2].rfind("生成时间：20", 0), 0u);
  EXPECT_EQ(service_->request_count(), 0u);

  HttpClient anonymous(server_.port());
  // As with images, an anonymous empty body is refused before any field check.
  EXPECT_EQ(post(anonymous, "/api/ai/generate-video", Json::object()).status, 403);
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"activityName", "x"}}, "提示词不能为空"},
      {{{"prompt", "p"}, {"activityName", "  "}}, "网站名称不能为空"},
  };
  for (const auto& [body, message] : cases) {
    const JsonAnswer refused = post(*admin_, "/api/ai/generate-video", body);
    EXPECT_EQ(refused.status, 200);
    EXPECT_EQ(refused.message(), message);
  }
  const JsonAnswer escape =
      post(*admin_, "/api/ai/generate-video", {{"prompt", "p"}, {"activityName", "../x"}});
  EXPECT_EQ(escape.status, 400);
  EXPECT_EQ(escape.message(), "无效的文件夹路径");
}

}  // namespace
}  // namespace ai_test
