/*
 * Wraps gumbo's parse tree. HtmlDocument owns the output and frees it in its destructor, and the
 * free functions take raw node pointers into that tree, so those pointers are valid only while the
 * document lives. Every descendant search goes through for_each_descendant, which keeps an
 * explicit stack of (children vector, next index) pairs and yields nodes in document order.
 */
#include "ai_services/html_tree.h"

#include <stdexcept>

#include "ai_services/unicode_text.h"

namespace ai_services {

namespace {

// Only elements, templates and the document have children; text, comments and other nodes give
// null, which ends the descent there.
const GumboVector* children_of(const GumboNode* node) {
  if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
    return &node->v.element.children;
  }
  if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
  return nullptr;
}

bool is_element(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool is_text(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA ||
         node->type == GUMBO_NODE_WHITESPACE;
}

// ASCII white space splits a class list, so any other Unicode space stays part of a class name.
bool is_class_separator(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\f' ||
         character == '\r';
}

// Visits every node below `node` in document order, without recursion (pages may nest deeply).
void for_each_descendant(const GumboNode* node,
                         const std::function<void(const GumboNode*)>& visit) {
  std::vector<std::pair<const GumboVector*, unsigned int>> stack;
  if (const GumboVector* children = children_of(node)) stack.emplace_back(children, 0);
  while (!stack.empty()) {
    // The reference into the stack's last entry is used before the emplace_back below can
    // reallocate the vector, and `next` is already advanced by then.
    auto& [children, next] = stack.back();
    if (next >= children->length) {
      stack.pop_back();
      continue;
    }
    // Advancing before the child's subtree is pushed makes this entry resume at the following
    // sibling once that subtree is done.
    const auto* child = static_cast<const GumboNode*>(children->data[next++]);
    visit(child);
    if (const GumboVector* grandchildren = children_of(child)) stack.emplace_back(grandchildren, 0);
  }
}

}  // namespace

HtmlDocument::HtmlDocument(std::string_view html) {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;  // parse errors are not used; keep no list of them
  output_ = gumbo_parse_with_options(&options, html.data(), html.size());
  if (output_ == nullptr) throw std::runtime_error("HTML parser failed");
}

// The parse used a copy of the default options with only max_errors changed, so the same allocator
// frees the tree.
HtmlDocument::~HtmlDocument() { gumbo_destroy_output(&kGumboDefaultOptions, output_); }

const GumboNode* HtmlDocument::root() const { return output_->document; }

std::optional<std::string> attribute_value(const GumboNode* node, const char* name) {
  if (!is_element(node)) return std::nullopt;
  const GumboAttribute* found = gumbo_get_attribute(&node->v.element.attributes, name);
  if (found == nullptr) return std::nullopt;
  return std::string(found->value);
}

bool has_any_class(const GumboNode* node, std::initializer_list<std::string_view> names) {
  const auto classes = attribute_value(node, "class");
  if (!classes) return false;
  const std::string_view list = *classes;
  std::size_t position = 0;
  // Example: class " quiz  item " splits into "quiz" and "item", so {"item"} matches and {"ite"}
  // does not. A trailing run of separators leaves an empty entry, and the empty check skips it.
  while (position < list.size()) {
    while (position < list.size() && is_class_separator(list[position])) ++position;
    std::size_t end = position;
    while (end < list.size() && !is_class_separator(list[end])) ++end;
    const std::string_view entry = list.substr(position, end - position);
    for (const std::string_view name : names) {
      if (!entry.empty() && entry == name) return true;
    }
    position = end;
  }
  return false;
}

std::vector<const GumboNode*> descendant_elements(
    const GumboNode* node, const std::function<bool(const GumboNode*)>& accept) {
  std::vector<const GumboNode*> found;
  for_each_descendant(node, [&](const GumboNode* child) {
    if (is_element(child) && accept(child)) found.push_back(child);
  });
  return found;
}

const GumboNode* first_descendant_with_class(const GumboNode* node,
                                             std::initializer_list<std::string_view> names) {
  const GumboNode* first = nullptr;
  // The walk covers the whole subtree even after a hit, and only the first match is kept.
  for_each_descendant(node, [&](const GumboNode* child) {
    if (first == nullptr && has_any_class(child, names)) first = child;
  });
  return first;
}

// Example: <p> a <b>b</b> c</p> gives "abc", because each piece is stripped and the pieces are
// joined with nothing between them.
std::string element_text(const GumboNode* node) {
  std::string text;
  auto add_piece = [&](const GumboNode* piece) {
    if (is_text(piece)) text += strip_white_space(piece->v.text.text);
  };
  // The node itself is visited first, so a text node passed directly gives its own text.
  add_piece(node);
  for_each_descendant(node, add_piece);
  return text;
}

}  // namespace ai_services
