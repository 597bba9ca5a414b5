#pragma once
// A parsed HTML page (gumbo's lenient HTML5 tree) and the searches the question parsers need:
// class lists matched as whole entries, attributes, descendants in document order and the text
// of an element.

#include <gumbo.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ai_services {

// Owns gumbo's output for one page.
class HtmlDocument {
 public:
  explicit HtmlDocument(std::string_view html);
  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  const GumboNode* root() const;

 private:
  GumboOutput* output_;
};

// The element's attribute value, or nothing when the node is not an element or lacks it.
std::optional<std::string> attribute_value(const GumboNode* node, const char* name);

// True when one of the names is a whole entry of the element's class list.
bool has_any_class(const GumboNode* node, std::initializer_list<std::string_view> names);

// Every element below `node` (not `node` itself) that satisfies `accept`, in document order.
std::vector<const GumboNode*> descendant_elements(
    const GumboNode* node, const std::function<bool(const GumboNode*)>& accept);

// The first element below `node` of one of the classes, in document order, or null.
const GumboNode* first_descendant_with_class(const GumboNode* node,
                                             std::initializer_list<std::string_view> names);

// The text pieces of the node and all its descendants in document order, each stripped of
// surrounding white space, empty pieces dropped, joined without separator. Comments are not
// text.
std::string element_text(const GumboNode* node);

}  // namespace ai_services
