// The AI configuration record: defaults, masking, the masked-key round trip, keeping it in
// data/ai_config.json, and the text-model rotation.

#include "ai_services/ai_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <mutex>
#include <thread>

#include "ai_services/model_choice.h"
#include "common/folders.h"
#include "common/settings.h"
#include "support/temporary_folder.h"
#include "support/server_process.h"

namespace ai_services {
namespace {

constexpr const char* kSettingNames[] = {"AI_TEXT_API_KEY", "AI_TEXT_BASE_URL", "AI_IMAGE_API_KEY",
                                         "AI_IMAGE_BASE_URL"};

// Each test gets its own temporary base folder. So ai_config_file() resolves inside folder_, and
// anything save_ai_config writes is removed along with it.
class AiConfigTest : public ::testing::Test {
 protected:
  // The order matters. The base folder is set first, then the settings are cleared and reloaded so
  // common settings see the empty environment. The cached record is dropped last, so the next
  // get_ai_config rebuilds from this folder and these settings.
  void SetUp() override {
    common::set_base_folder(folder_.path());
    for (const char* name : kSettingNames) unsetenv(name);
    common::reload_settings();
    forget_loaded_ai_config();
  }
  // The same clearing runs again on the way out. Variables set inside a test (see
  // SettingsGiveTheInitialKeysAndAddresses) and any cached record therefore do not reach later
  // tests in the same process.
  void TearDown() override {
    for (const char* name : kSettingNames) unsetenv(name);
    common::reload_settings();
    forget_loaded_ai_config();
  }
  test_support::TemporaryFolder folder_;
};

// The keys are compared as an ordered list, so the record keeps insertion order and exactly these
// five top-level sections come first to last.
TEST_F(AiConfigTest, FirstReadGivesTheDefaultsInTheirOrder) {
  const Json record = get_ai_config();
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"text_model", "image_model", "VL_model", "site_setup",
                                            "current_model_index"}));
  EXPECT_EQ(record["text_model"]["base_url"], "https://dashscope.aliyuncs.com/compatible-mode/v1");
  EXPECT_EQ(record["text_model"]["model"], "qwen3.5-plus");
  EXPECT_EQ(record["image_model"]["available_models"], Json::array({"Qwen-Image-Plus"}));
  EXPECT_EQ(record["image_model"]["base_url"],
            "https://dashscope.aliyuncs.com/api/v1/services/aigc/multimodal-generation/generation");
  // Only the count of vision models is pinned, not their names.
  EXPECT_EQ(record["VL_model"]["available_models"].size(), 3u);
  EXPECT_EQ(record["site_setup"]["public_file_for_teacher"], "true");
  EXPECT_EQ(record["current_model_index"], 0);
  // A first read with no file builds the defaults in memory only.
  EXPECT_FALSE(std::filesystem::exists(ai_config_file())) << "reading writes nothing";
}

// When the environment variables are set before the first read, the default record takes its text
// and image keys and addresses from them. The VL_model key has no variable and stays an empty
// string.
TEST_F(AiConfigTest, SettingsGiveTheInitialKeysAndAddresses) {
  setenv("AI_TEXT_API_KEY", "sk-text-0123456789", 1);
  setenv("AI_TEXT_BASE_URL", "http://127.0.0.1:9/v1", 1);
  setenv("AI_IMAGE_API_KEY", "sk-image", 1);
  setenv("AI_IMAGE_BASE_URL", "http://127.0.0.1:9/image", 1);
  const Json record = get_ai_config();
  EXPECT_EQ(record["text_model"]["api_key"], "sk-text-0123456789");
  EXPECT_EQ(record["text_model"]["base_url"], "http://127.0.0.1:9/v1");
  EXPECT_EQ(record["image_model"]["api_key"], "sk-image");
  EXPECT_EQ(record["image_model"]["base_url"], "http://127.0.0.1:9/image");
  EXPECT_EQ(record["VL_model"]["api_key"], "");
}

// Keys of up to eight characters become one asterisk per character. Longer keys keep their first
// four and last four characters and mask the middle. Counting is by character, not byte. Worked:
// "123456789" has 9 characters, so 1 is masked, giving "1234*6789". The ten-character Chinese key
// keeps 4 + 4 and masks 2.
TEST_F(AiConfigTest, MaskShowsFourAndFourCharactersOfLongKeys) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"a", "*"},
      {"12345678", "********"},
      {"123456789", "1234*6789"},
      {"sk-abcdefghijklmnopq", "sk-a************nopq"},
      {"密钥一二三四五六七八", "密钥一二**五六七八"},
  };
  // The key is streamed into the failure message so a failing row can be identified.
  for (const auto& [key, masked] : cases) EXPECT_EQ(mask_api_key(key), masked) << key;
}

// masked_ai_config masks a copy of the saved record. A section that is not an object passes
// through unchanged. Calling it twice gives the same result, and the stored key is still readable
// afterwards, so masking never touches the stored value.
TEST_F(AiConfigTest, MaskedCopyLeavesTheStoredKeysAlone) {
  Json record = default_ai_config();
  record["text_model"]["api_key"] = "sk-abcdefghijklmnopq";
  record["image_model"]["api_key"] = "short";
  record["VL_model"] = "not an object";
  save_ai_config(record);
  const Json masked = masked_ai_config();
  EXPECT_EQ(masked["text_model"]["api_key"], "sk-a************nopq");
  // "short" has 5 characters, which is eight or fewer, so all five become asterisks.
  EXPECT_EQ(masked["image_model"]["api_key"], "*****");
  EXPECT_EQ(masked["VL_model"], "not an object");
  EXPECT_EQ(masked_ai_config(), masked);
  EXPECT_EQ(get_ai_config()["text_model"]["api_key"], "sk-abcdefghijklmnopq");
}

// A posted key equal to the mask of the stored key counts as "unchanged" and the stored key is put
// back. Any other posted key, such as a new one, is taken as sent.
TEST_F(AiConfigTest, SavingTheMaskedKeyKeepsTheStoredKey) {
  Json stored = default_ai_config();
  stored["text_model"]["api_key"] = "sk-abcdefghijklmnopq";
  stored["image_model"]["api_key"] = "sk-image-1234567";
  Json posted = stored;
  posted["text_model"]["api_key"] = mask_api_key("sk-abcdefghijklmnopq");
  posted["image_model"]["api_key"] = "sk-new-image-key";
  const Json kept = keep_stored_keys(posted, stored);
  EXPECT_EQ(kept["text_model"]["api_key"], "sk-abcdefghijklmnopq");
  EXPECT_EQ(kept["image_model"]["api_key"], "sk-new-image-key");
  // An empty stored key has nothing to keep; a section the body lacks stays absent.
  Json partial = {{"text_model", {{"api_key", ""}}}};
  EXPECT_EQ(keep_stored_keys(partial, stored)["text_model"]["api_key"], "");
  EXPECT_FALSE(keep_stored_keys(partial, stored).contains("image_model"));
}

// The record is saved, the cache is dropped so the next read must come from disk, and it comes
// back equal. Saving null deletes the file and the defaults return.
TEST_F(AiConfigTest, SavedRecordSurvivesAReloadAndNullBringsBackTheDefaults) {
  Json record = {{"text_model", {{"base_url", "http://127.0.0.1:1/v1"}, {"api_key", "sk-1"}}}};
  save_ai_config(record);
  ASSERT_TRUE(std::filesystem::exists(ai_config_file()));
  forget_loaded_ai_config();
  EXPECT_EQ(get_ai_config(), record);
  save_ai_config(nullptr);
  EXPECT_FALSE(std::filesystem::exists(ai_config_file()));
  EXPECT_EQ(get_ai_config(), default_ai_config());
}

// After reading invalid JSON, the defaults are served. Exactly one file whose name starts with
// "ai_config.json.corrupted." sits next to the config file.
TEST_F(AiConfigTest, DamagedFileIsKeptAsACopyAndTheDefaultsServe) {
  test_support::write_text_file(ai_config_file(), "{not json");
  EXPECT_EQ(get_ai_config(), default_ai_config());
  int copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ai_config_file().parent_path())) {
    // rfind(prefix, 0) == 0 is a starts-with test.
    if (entry.path().filename().string().rfind("ai_config.json.corrupted.", 0) == 0) ++copies;
  }
  EXPECT_EQ(copies, 1);
}

// One table row: models and cursors_after are parallel, with one entry per call of
// choose_text_model.
struct RotationCase {
  std::string name;
  Json text_model;
  Json cursor;  // null: no cursor key
  std::vector<std::string> models;
  std::vector<int> cursors_after;  // -1: no cursor key
};

// A non-empty "model" wins and the cursor is left alone. Otherwise the entry at the cursor is
// taken from available_models and the cursor is advanced modulo the list size. Worked: cursor 7
// over 2 models picks index 1 ("a-2") and stores (1+1) mod 2 = 0. Cursor -1 over 3 picks index 2
// and stores 0. A missing cursor starts at 0 and stores 1. A missing or empty list gives the fixed
// fallback name and leaves the cursor unchanged.
TEST_F(AiConfigTest, ChoosingTheTextModel) {
  const Json three = Json::array({"m-one", "m-two", "m-three"});
  const std::vector<RotationCase> cases = {
      {"fixed model", {{"model", "qwen3.5-plus"}, {"available_models", three}}, 0,
       {"qwen3.5-plus", "qwen3.5-plus"}, {0, 0}},
      {"rotation of three", {{"model", ""}, {"available_models", three}}, 0,
       {"m-one", "m-two", "m-three", "m-one"}, {1, 2, 0, 1}},
      {"cursor beyond the list", {{"model", ""}, {"available_models", {"a-1", "a-2"}}}, 7,
       {"a-2"}, {0}},
      {"negative cursor", {{"model", ""}, {"available_models", three}}, -1, {"m-three"}, {0}},
      {"no cursor key", {{"available_models", three}}, nullptr, {"m-one"}, {1}},
      {"no list", {{"model", ""}}, 0, {"qwen3.5-flash"}, {0}},
      {"empty list", {{"model", ""}, {"available_models", Json::array()}}, 0, {"qwen3.5-flash"},
       {0}},
  };
  for (const auto& test : cases) {
    Json record = {{"text_model", test.text_model}};
    // A null cursor means the key is left out of the record entirely.
    if (!test.cursor.is_null()) record["current_model_index"] = test.cursor;
    for (std::size_t call = 0; call < test.models.size(); ++call) {
      // choose_text_model writes the advanced cursor into the record it is given. The next line
      // reads it back, with -1 standing for "no key".
      const ModelChoice choice = choose_text_model(record);
      EXPECT_EQ(choice.model, test.models[call]) << test.name << " call " << call;
      EXPECT_EQ(choice.suffix, model_suffix(test.models[call]));
      EXPECT_EQ(record.value("current_model_index", -1), test.cursors_after[call]) << test.name;
    }
  }
  // A record with no text_model section still yields the fallback name.
  Json no_section = Json::object();
  EXPECT_EQ(choose_text_model(no_section).model, "qwen3.5-flash");
}

// The suffix is the last five characters, counted as characters rather than bytes, or the whole
// name when it is shorter. The seven-character Chinese name keeps its last five.
TEST_F(AiConfigTest, ModelSuffixIsTheLastFiveCharacters) {
  EXPECT_EQ(model_suffix("qwen3.5-plus"), "-plus");
  EXPECT_EQ(model_suffix("qwen3.5-flash"), "flash");
  EXPECT_EQ(model_suffix("abc"), "abc");
  EXPECT_EQ(model_suffix("模型一二三四五"), "一二三四五");
}

// get_next_model_and_suffix works on the live cached record. With the default fixed model nothing
// is written. With a rotation list, each call advances the cursor and saves it. Three calls over
// two models leave 3 mod 2 = 1, which survives dropping the cache.
TEST_F(AiConfigTest, RotationAdvancesTheLiveRecordAndKeepsIt) {
  EXPECT_EQ(get_next_model_and_suffix().model, "qwen3.5-plus");
  EXPECT_FALSE(std::filesystem::exists(ai_config_file())) << "no rotation, nothing written";
  save_ai_config({{"text_model", {{"model", ""}, {"available_models", {"a-1", "b-2"}}}}});
  EXPECT_EQ(get_next_model_and_suffix().model, "a-1");
  EXPECT_EQ(get_next_model_and_suffix().model, "b-2");
  EXPECT_EQ(get_next_model_and_suffix().model, "a-1");
  forget_loaded_ai_config();
  EXPECT_EQ(get_ai_config()["current_model_index"], 1);
}

// Six threads over three models give each model exactly twice. That holds only if the
// read-advance-save step inside get_next_model_and_suffix is serialized: two threads reading the
// same cursor would skew the counts.
TEST_F(AiConfigTest, ConcurrentGenerationsTakeSuccessiveModels) {
  save_ai_config({{"text_model", {{"model", ""}, {"available_models", {"a-1", "b-2", "c-3"}}}}});
  std::vector<std::thread> threads;
  // This local mutex guards only the counts map, not the rotation.
  std::mutex mutex;
  std::map<std::string, int> counts;
  for (int thread = 0; thread < 6; ++thread) {
    threads.emplace_back([&] {
      const std::string model = get_next_model_and_suffix().model;
      std::lock_guard<std::mutex> lock(mutex);
      ++counts[model];
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counts, (std::map<std::string, int>{{"a-1", 2}, {"b-2", 2}, {"c-3", 2}}));
}

}  // namespace
}  // namespace ai_services
