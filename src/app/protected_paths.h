#pragma once
// The path rules of the file routes: which client-supplied paths name something that must
// never be sent, however the path spells it.

#include <string>
#include <string_view>
#include <vector>

namespace app {

// The path's components, split on "/" and "\", with empty and "." components dropped and each
// ".." removing the one before it (a ".." with nothing before it is kept).
std::vector<std::string> path_components(std::string_view path);

// True when the text holds a NUL character, which the file system would silently cut the name
// at; such paths are refused before they reach the disk.
bool holds_nul(std::string_view text);

// A front-end path that is refused outright: it holds "..", begins with "." or holds "/.".
bool is_hidden_front_end_path(std::string_view path);

// The extension of a front-end path (text after its last ".", lower-cased) is one the front end
// may serve; a path without "." has none.
bool has_served_front_end_extension(std::string_view path);

// Some "/"-separated component of a site path begins with "." (hidden names and ".." alike).
bool has_hidden_component(std::string_view path);

// The site path (below templates/) designates a site's private students file
// "<teacher>/student.json", in any letter case and with any empty or "." components.
bool is_private_students_file(std::string_view path);

// The data path (below data/) designates one of the account store's files: a file directly in
// data/ whose name begins with "accounts.json" in any letter case, after "." and ".." are applied.
bool is_account_store_file(std::string_view path);

// The data path (below data/) designates the AI configuration, which holds the model keys; the
// same spelling rules as for the account store apply.
bool is_ai_config_file(std::string_view path);

}  // namespace app
