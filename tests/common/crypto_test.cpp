/*
 * Checks the digest, HMAC, Base64, random and comparison helpers against known values and
 * properties. Digests and HMAC are compared as lower-case hex. Base64 decoding reports failure
 * through its return value and writes the result into an out parameter.
 */
#include "common/crypto.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

struct DigestCase {
  std::string input;
  std::string md5;
  std::string sha256;
};

TEST(Digests, MatchKnownVectors) {
  const DigestCase cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(common::md5_hex(test.input), test.md5);
    EXPECT_EQ(common::sha256_hex(test.input), test.sha256);
  }
}

TEST(Digests, HmacMatchesKnownVector) {
  EXPECT_EQ(common::to_hex(common::hmac_sha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Base64, MatchesKnownVectors) {
  const struct {
    std::string data;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(common::base64_encode(test.data), test.text);
    // decoded starts non-empty, so the empty case proves decoding replaces the output rather than
    // appending to it.
    std::string decoded = "stale";
    ASSERT_TRUE(common::base64_decode(test.text, decoded)) << test.text;
    EXPECT_EQ(decoded, test.data);
  }
}

TEST(Base64, RoundTripsEveryLength) {
  // Lengths 0 to 69 cover every remainder modulo 3, hence every padding form, many times over.
  for (std::size_t length = 0; length < 70; ++length) {
    const std::string data = common::random_bytes(length);
    std::string decoded;
    ASSERT_TRUE(common::base64_decode(common::base64_encode(data), decoded));
    EXPECT_EQ(decoded, data);
  }
}

TEST(Base64, RefusesMalformedText) {
  // Wrong padding length, missing padding, characters outside the alphabet, data after padding,
  // padding inside the text and any whitespace are all refused, so decoding is strict.
  const std::string cases[] = {
      "Zg=", "Z===", "Zg", "Zm9v!A==", "Zg==Zg==", "Zm=v", " Zg==", "Zg==\n", "===="};
  for (const auto& text : cases) {
    std::string decoded;
    EXPECT_FALSE(common::base64_decode(text, decoded)) << text;
  }
}

TEST(Random, GivesRequestedSizesAndVaries) {
  EXPECT_EQ(common::random_bytes(0).size(), 0u);
  EXPECT_EQ(common::random_bytes(33).size(), 33u);
  const std::string hex = common::random_hex(16);
  EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9a-f]{32}")));
  // Two 16-byte draws matching has negligible chance, so a repeat here would point to a stuck
  // generator.
  EXPECT_NE(common::random_hex(16), hex);
}

TEST(Uuid4, HasVersionAndVariant) {
  std::set<std::string> seen;
  for (int count = 0; count < 50; ++count) {
    const std::string id = common::uuid4();
    // The third group starts with 4 for the version, and the fourth with 8, 9, a or b for the
    // variant bits.
    EXPECT_TRUE(std::regex_match(
        id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(ConstantTimeEqual, ComparesWholeTexts) {
  EXPECT_TRUE(common::constant_time_equal("", ""));
  EXPECT_TRUE(common::constant_time_equal("abc", "abc"));
  EXPECT_FALSE(common::constant_time_equal("abc", "abd"));
  // Texts of different lengths compare unequal, even when one is a prefix of the other.
  EXPECT_FALSE(common::constant_time_equal("abc", "ab"));
  EXPECT_FALSE(common::constant_time_equal("", "a"));
}

}  // namespace
