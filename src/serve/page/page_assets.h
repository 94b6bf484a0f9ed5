#pragma once

#include <string_view>

namespace exameval::serve {

// One file of the page, as the server sends it.
struct PageAsset {
  std::string_view path;  // as requested: "/index.html", "/app.js", ...
  std::string_view contentType;
  std::string_view body;
};

// The page's file at a request path, or nullptr for a path the page does not have.
// "/" is the page itself (index.html).
const PageAsset* findPageAsset(std::string_view path);

}  // namespace exameval::serve
