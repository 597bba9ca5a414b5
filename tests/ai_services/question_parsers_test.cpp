// Extracting questions and options from page markup: the strict and the broad parser.

#include "ai_services/question_parsers.h"

#include <gtest/gtest.h>

namespace ai_services {
namespace {

using common::Json;

// The option texts vary on purpose: "A. 4" is already labelled, "B9" has no separator, "C 7" has
// only a space, and " 8 " has no label and extra spaces. The test below expects all four to come
// out as "X. text".
const std::string kPrimeQuiz = R"(<!DOCTYPE html><html><body>
<div class="question card" data-qid="q7">
  <p class="question-text">1. 下列哪个是质数？</p>
  <div class="options">
    <label class="option" data-value="A">A. 4</label>
    <label class="option" data-value="B">B9</label>
    <label class="option" data-value="C">C 7</label>
    <label class="option" data-value="D"> 8 </label>
  </div>
</div></body></html>)";

// Strict and broad differ only on "3.、. 题目". Strict removes the digits and the whole run of
// separators after them. Broad removes the digits and one separator, so "、. 题目" is left. Digits of
// any script count, but the full-width point "．" is not a separator, so it stays. A number not at
// the start stays, and a following separator is optional: in "2024年" only the digits go.
TEST(NumberPrefix, StrictAndBroadRules) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      // text, strict, broad
      {"1. 题目", "题目", "题目"},
      {"12、题目", "题目", "题目"},
      {"3.、. 题目", "题目", "、. 题目"},
      {"３．题目", "．题目", "．题目"},  // full-width digit; the full-width point is not "."
      {"٣. سؤال", "سؤال", "سؤال"},      // Arabic-Indic digit
      {"१२ प्रश्न", "प्रश्न", "प्रश्न"},     // Devanagari digits
      {"题目1", "题目1", "题目1"},
      {"2024年的题目", "年的题目", "年的题目"},
      {"1.\u3000题目", "题目", "题目"},
      {"", "", ""},
  };
  // Each text is streamed with its expectations, so a failure names the case.
  for (const auto& [text, strict, broad] : cases) {
    EXPECT_EQ(remove_strict_number_prefix(text), strict) << text;
    EXPECT_EQ(remove_broad_number_prefix(text), broad) << text;
  }
}

TEST(StrictParser, SystemMarkupGivesTextAndLabelledOptions) {
  // Questions are numbered by document order as question_1, question_2, and so on. The data-qid
  // value "q7" only has to be present and non-empty. It does not name the key.
  const ExtractedQuestions found = parse_questions_strict(kPrimeQuiz);
  EXPECT_EQ(found.questions, Json({{"question_1", "下列哪个是质数？"}}));
  EXPECT_EQ(found.options, Json({{"question_1", {"A. 4", "B. 9", "C. 7", "D. 8"}}}));
}

TEST(StrictParser, Table) {
  struct Case {
    std::string name;
    std::string html;
    Json questions;
    Json options;
  };
  // Numbering counts only kept questions, so the third card becomes question_1. The class must
  // match as one whitespace-separated token, and tabs count as separators. An option needs a
  // non-empty data-value: "x" and "y" are dropped. An empty option text stays "" with no label. An
  // option that already reads "B.对" is kept unchanged. The question text joins its nested text and
  // loses the spaces inside the b element. A text that is only a number prefix yields no question
  // and no options key.
  const std::vector<Case> cases = {
      {"without data-qid nothing counts",
       R"(<div class="question"><p class="question-text">1. 问题一二三</p></div>)", Json::object(),
       Json::object()},
      {"empty data-qid and missing question-text are skipped, numbering stays gapless",
       R"(<div class="question" data-qid=""><p class="question-text">甲</p></div>
          <div class="question" data-qid="2"><p>无题干</p></div>
          <div class="question" data-qid="3"><p class="question-text">2、乙</p></div>)",
       {{"question_1", "乙"}}, {{"question_1", Json::array()}}},
      {"class matched as a whole entry only",
       R"(<div class="questions" data-qid="1"><p class="question-text">甲</p></div>
          <div class="my-question" data-qid="2"><p class="question-text">乙</p></div>
          <div class="x  question	y" data-qid="3"><p class="question-text-x">丙</p>
            <span class="question-text">丁</span></div>)",
       {{"question_1", "丁"}}, {{"question_1", Json::array()}}},
      {"options: empty value skipped, empty text kept, dotted kept",
       R"(<div class="question" data-qid="1"><div class="question-text">问<b> 题 </b></div>
          <i class="option" data-value="">x</i><i class="option">y</i>
          <i class="option" data-value="A"></i><i class="option" data-value="B">B.对</i>
          <i class="option" data-value="C">错</i></div>)",
       {{"question_1", "问题"}}, {{"question_1", {"", "B.对", "C. 错"}}}},
      {"text made only of a number prefix is not a question",
       R"(<div class="question" data-qid="1"><p class="question-text">3. </p></div>)",
       Json::object(), Json::object()},
      {"comments are not text",
       R"(<div class="question" data-qid="1"><p class="question-text">甲<!-- 注释 -->乙</p></div>)",
       {{"question_1", "甲乙"}}, {{"question_1", Json::array()}}},
  };
  for (const auto& test : cases) {
    const ExtractedQuestions found = parse_questions_strict(test.html);
    EXPECT_EQ(found.questions, test.questions) << test.name;
    EXPECT_EQ(found.options, test.options) << test.name;
  }
}

// Question 2 shrinks to "短题" after its prefix is removed, which is below the broad parser's length
// limit. So it is dropped, and the problem li becomes question_2. Its text is all descendant text,
// because it has no title element. Choices with only a label ("C") or nothing are dropped, and an
// unlabelled choice ("西边") stays as it is. On the data-value spans, "Y 有空格" is kept unchanged
// while "第三" gains "Z. ".
TEST(BroadParser, QuizItemsWithTitlesAndChoices) {
  const std::string html = R"(<ul>
    <li class="quiz-item"><h3 class="title">1、太阳从哪边升起？</h3>
      <ul class="choices"><li class="choice" data-value="A">A. 北京</li>
        <li class="choice" data-value="B">B北京</li><li class="choice" data-value="C">C</li>
        <li class="choice" data-value="D">D 东边</li><li class="choice">西边</li>
        <li class="choice"></li></ul></li>
    <li class="quiz-item"><h3 class="title">2. 短题</h3></li>
    <li class="problem">没有题干元素的题目文字
      <span data-value="X">X. 已标</span><span data-value="Y">Y 有空格</span>
      <span data-value="Z">第三</span><span data-value="">空值</span></li>
  </ul>)";
  const ExtractedQuestions found = parse_questions_broad(html);
  EXPECT_EQ(found.questions, Json({{"question_1", "太阳从哪边升起？"},
                                   {"question_2", "没有题干元素的题目文字X. 已标Y 有空格第三空值"}}));
  EXPECT_EQ(found.options,
            Json({{"question_1", {"A. 北京", "B. 北京", "D. 东边", "西边"}},
                  {"question_2", {"X. 已标", "Y 有空格", "Z. 第三"}}}));
}

TEST(BroadParser, Table) {
  struct Case {
    std::string name;
    std::string html;
    std::size_t count;
  };
  // The length limit counts characters, not UTF-8 bytes: five ideographs are rejected and six are
  // accepted. Every nested matching element is its own question. Unclosed and stray closing tags
  // still yield both questions.
  const std::vector<Case> cases = {
      {"nothing recognised", "<p>普通页面，没有题目</p>", 0},
      {"empty page", "", 0},
      {"five characters is too short", R"(<div class="exercise">一二三四五</div>)", 0},
      {"six characters is enough", R"(<div class="exercise">一二三四五六</div>)", 1},
      {"nested question elements count each", R"(<div class="question">外层题目文字很长
          <div class="problem">内层题目文字也很长</div></div>)", 2},
      {"malformed markup", R"(<div class="question"><p class="question-stem">未闭合的题目文字<b><i>
          </div></span></td><table><div class="question">第二个题目文字</table>)", 2},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(parse_questions_broad(test.html).count(), test.count) << test.name;
  }
}

// This test pins behaviour at large scale. data-qid "0" is accepted as non-empty. The 5000th
// question drops its "5000. " prefix. In the deep page, the option sits 20000 unclosed spans deep
// and must still be reached.
TEST(Parsers, HugeAndDeeplyNestedPages) {
  std::string huge = "<html><body>";
  for (int index = 0; index < 5000; ++index) {
    huge += "<div class=\"question\" data-qid=\"" + std::to_string(index) +
            "\"><p class=\"question-text\">" + std::to_string(index + 1) +
            ". 第一个问题的文字</p><span class=\"option\" data-value=\"A\">甲</span></div>";
  }
  const ExtractedQuestions strict = parse_questions_strict(huge);
  EXPECT_EQ(strict.count(), 5000u);
  EXPECT_EQ(strict.questions["question_5000"], "第一个问题的文字");
  EXPECT_EQ(strict.options["question_5000"], Json::array({"A. 甲"}));

  std::string deep = "<div class=\"question\">深层嵌套的题目文字";
  for (int level = 0; level < 20000; ++level) deep += "<span>";
  deep += "<b data-value=\"A\">底</b>";
  EXPECT_EQ(parse_questions_broad(deep).options["question_1"], Json::array({"A. 底"}));
}

}  // namespace
}  // namespace ai_services
