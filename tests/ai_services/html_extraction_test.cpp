// Finding the HTML document in a model's answer.

#include "ai_services/html_extraction.h"

#include <gtest/gtest.h>

namespace ai_services {
namespace {

struct ExtractionCase {
  std::string name;
  std::string answer;
  std::string expected;
};

TEST(ExtractHtml, TableOfAnswers) {
  const std::string document = "<!doctype HTML>\n<html><body>题</body>\n</HTML>";
  const std::vector<ExtractionCase> cases = {
      {"fenced lower-case doctype", "好的：\n```html\n" + document + "\n```\n希望有用", document},
      {"two documents give the first",
       "<!DOCTYPE html><html>1</html> and <!DOCTYPE html><html>2</html>",
       "<!DOCTYPE html><html>1</html>"},
      {"bare html tag without doctype", "text <html>\n<p>x</p></html> tail", "<html>\n<p>x</p></html>"},
      {"html tag with attribute is given whole", "```html\n<html lang=\"zh\"><p>x</p></html>\n```",
       "```html\n<html lang=\"zh\"><p>x</p></html>\n```"},
      {"no document", "只是一些文字", "只是一些文字"},
      {"empty answer", "", ""},
      {"doctype reaches the first closing tag after it", "<!DOCTYPE html><p>x <html>y</html>",
       "<!DOCTYPE html><p>x <html>y</html>"},
      {"doctype after the only closing tag falls back to a bare html tag",
       "<html>y</html> <!DOCTYPE html>", "<html>y</html>"},
      {"doctype without any closing tag", "<!DOCTYPE html><html><p>x", "<!DOCTYPE html><html><p>x"},
      {"case of both tags ignored", "<!DocType Html>a</hTmL>", "<!DocType Html>a</hTmL>"},
  };
  for (const auto& [name, answer, expected] : cases) {
    EXPECT_EQ(extract_html_from_response(answer), expected) << name;
  }
}

TEST(ExtractHtml, LargeAnswerAndInvalidUtf8AreHandled) {
  const std::string body(2 * 1024 * 1024, 'x');
  const std::string document = "<!DOCTYPE html><html>" + body + "</html>";
  EXPECT_EQ(extract_html_from_response("intro\n" + document + "\noutro"), document);
  const std::string broken = "\xff\xfe<html>ok</html>\xff";
  EXPECT_EQ(extract_html_from_response(broken), "<html>ok</html>");
}

}  // namespace
}  // namespace ai_services
