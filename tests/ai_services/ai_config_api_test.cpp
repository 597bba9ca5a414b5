// The configuration routes over HTTP: masked reading, administrators' saving, the masked-key
// round trip, the site set-up flags, and a configuration that survives a restart.

#include "ai_api_fixture.h"
#include "ai_services/ai_config.h"

namespace ai_test {
namespace {

using AiConfigApiTest = AiApiTest;

const Json kPageRequest = {{"prompt", "做一个测验"}, {"targetFolder", "unit1"}, {"fileName", "quiz"}};

TEST_F(AiConfigApiTest, ReadingMasksEveryKeyAndChangesNothing) {
  HttpClient anonymous(server_.port());
  const JsonAnswer first = get(anonymous, "/api/ai/config");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(first.body["success"], true);
  const Json& config = first.body["config"];
  EXPECT_EQ(config["text_model"]["api_key"], ai_services::mask_api_key(kTextKey));
  EXPECT_EQ(config["text_model"]["api_key"], "sk-t********************cdef");
  EXPECT_EQ(config["image_model"]["api_key"], ai_services::mask_api_key(kImageKey));
  EXPECT_EQ(config["VL_model"]["api_key"], "");
  EXPECT_EQ(config["text_model"]["base_url"], service_->address() + kTextPath);
  EXPECT_EQ(get(anonymous, "/api/ai/config").body, first.body);
  EXPECT_EQ(server_log().find(kTextKey), std::string::npos);

  // A generation afterwards still sends the whole key.
  ASSERT_EQ(post(*admin_, "/api/ai/generate-page", kPageRequest).status, 200);
  EXPECT_EQ(service_->requests().back().header("authorization"), std::string("Bearer ") + kTextKey);
}

TEST_F(AiConfigApiTest, SiteSetupIsServedToAnyone) {
  HttpClient anonymous(server_.port());
  const JsonAnswer answer = get(anonymous, "/api/site-setup");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, Json({{"success", true}, {"site_setup", {{"public_file_for_teacher", "true"}}}}));
  ASSERT_EQ(post(*admin_, "/api/ai/config", {{"text_model", {{"model", "x"}}}}).status, 200);
  EXPECT_EQ(get(anonymous, "/api/site-setup").body["site_setup"], Json::object());
}

TEST_F(AiConfigApiTest, OnlyAdministratorsSave) {
  HttpClient anonymous(server_.port());
  const Json body = {{"text_model", {{"model", "other"}}}};
  auto colleague = sign_in_new_teacher("colleague");
  // An account that is merely named "admin" gets no administrator right.
  auto named_admin = sign_in_new_teacher("admin");
  for (HttpClient* client : {&anonymous, colleague.get(), named_admin.get()}) {
    const JsonAnswer refused = post(*client, "/api/ai/config", body);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body, Json({{"success", false}, {"message", "权限不足"}}));
  }
  EXPECT_EQ(get(anonymous, "/api/ai/config").body["config"]["text_model"]["model"], "qwen3.5-plus");
  const JsonAnswer saved = post(*admin_, "/api/ai/config", body);
  EXPECT_EQ(saved.status, 200);
  EXPECT_EQ(saved.body, Json({{"success", true}, {"message", "配置已保存"}}));
  EXPECT_EQ(get(anonymous, "/api/ai/config").body["config"], body) << "no merge";
}

TEST_F(AiConfigApiTest, BodiesThatAreNotAnObject) {
  struct Case {
    std::string name;
    std::string body;
    std::string content_type;
    int status;
  };
  const std::vector<Case> cases = {
      {"text body", "model=x", "text/plain", 500},
      {"unparsable JSON", "{\"text_model\":", "application/json", 500},
      {"list", "[1,2]", "application/json", 400},
      {"number", "7", "application/json", 400},
      {"text", "\"x\"", "application/json", 400},
  };
  for (const auto& test : cases) {
    const JsonAnswer answer = post_raw(*admin_, "/api/ai/config", test.body, test.content_type);
    EXPECT_EQ(answer.status, test.status) << test.name;
    EXPECT_EQ(answer.body["success"], false) << test.name;
    EXPECT_FALSE(answer.message().empty()) << test.name;
  }
  EXPECT_EQ(get(*admin_, "/api/ai/config").body["config"]["text_model"]["model"], "qwen3.5-plus");
}

TEST_F(AiConfigApiTest, MaskedKeyRoundTripKeepsTheRealKey) {
  Json config = get(*admin_, "/api/ai/config").body["config"];
  config["text_model"]["model"] = "qwen-max";
  ASSERT_EQ(post(*admin_, "/api/ai/config", config).status, 200);
  ASSERT_EQ(post(*admin_, "/api/ai/generate-page", kPageRequest).status, 200);
  const auto request = service_->requests().back();
  EXPECT_EQ(request.header("authorization"), std::string("Bearer ") + kTextKey);
  EXPECT_EQ(Json::parse(request.body)["model"], "qwen-max");
  // A new key is taken as sent.
  config["text_model"]["api_key"] = "sk-brand-new-key-000000";
  ASSERT_EQ(post(*admin_, "/api/ai/config", config).status, 200);
  ASSERT_EQ(post(*admin_, "/api/ai/generate-page", kPageRequest).status, 200);
  EXPECT_EQ(service_->requests().back().header("authorization"), "Bearer sk-brand-new-key-000000");
}

TEST_F(AiConfigApiTest, MissingSectionsAndNullBody) {
  Json config = get(*admin_, "/api/ai/config").body["config"];
  config.erase("image_model");
  ASSERT_EQ(post(*admin_, "/api/ai/config", config).status, 200);
  const JsonAnswer image = post(*admin_, "/api/ai/generate-image",
                                {{"prompt", "猫"}, {"targetFolder", "pics"}, {"fileName", "cat"}});
  EXPECT_EQ(image.status, 500);
  EXPECT_EQ(image.message(), "图像模型未配置");

  ASSERT_EQ(post_raw(*admin_, "/api/ai/config", "null", "application/json").status, 200);
  const Json restored = get(*admin_, "/api/ai/config").body["config"];
  EXPECT_TRUE(restored.contains("image_model"));
  EXPECT_EQ(restored["image_model"]["api_key"], ai_services::mask_api_key(kImageKey));
  EXPECT_FALSE(std::filesystem::exists(server_.home() / "data" / "ai_config.json"));
}

TEST_F(AiConfigApiTest, SavedConfigurationSurvivesARestart) {
  Json config = get(*admin_, "/api/ai/config").body["config"];
  config["text_model"]["model"] = "qwen-after-restart";
  config["site_setup"]["public_file_for_teacher"] = "false";
  ASSERT_EQ(post(*admin_, "/api/ai/config", config).status, 200);
  const Json stored = common::read_json_file(server_.home() / "data" / "ai_config.json");
  EXPECT_EQ(stored["text_model"]["api_key"], kTextKey) << "the file keeps the real key";

  ASSERT_TRUE(server_.stop(SIGTERM).has_value());
  // Other settings at the next start do not override a saved configuration.
  server_.set_environment("AI_TEXT_API_KEY", "sk-from-settings-000000");
  ASSERT_TRUE(server_.start()) << server_.output();
  HttpClient anonymous(server_.port());
  const Json after = get(anonymous, "/api/ai/config").body["config"];
  EXPECT_EQ(after["text_model"]["model"], "qwen-after-restart");
  EXPECT_EQ(after["text_model"]["api_key"], ai_services::mask_api_key(kTextKey));
  EXPECT_EQ(get(anonymous, "/api/site-setup").body["site_setup"]["public_file_for_teacher"],
            "false");
}

TEST_F(AiConfigApiTest, StoredConfigurationIsNotServedAsAFile) {
  Json config = get(*admin_, "/api/ai/config").body["config"];
  ASSERT_EQ(post(*admin_, "/api/ai/config", config).status, 200);
  HttpClient anonymous(server_.port());
  for (const std::string target : {"/data/ai_config.json", "/data/AI_CONFIG.JSON",
                                   "/data/./ai_config.json", "/data/x/../ai_config.json"}) {
    const HttpResponse answer = anonymous.get(target);
    EXPECT_EQ(answer.status, 403) << target;
    EXPECT_EQ(answer.body.find(kTextKey), std::string::npos) << target;
  }
}

}  // namespace
}  // namespace ai_test
