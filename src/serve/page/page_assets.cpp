/*
 * Answers a request path from a table built at compile time. The pointer returned leads into that
 * table, so it stays valid for the whole run and is never freed.
 */
#include "page_assets.h"

#include <array>

namespace exameval::serve {

namespace {

constexpr std::string_view kIndex = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>exameval</title></head>
<body><p>exameval-serve</p></body></html>
)";

constexpr std::array kAssets{
    PageAsset{"/index.html", "text/html; charset=utf-8", kIndex},
};

}  // namespace

const PageAsset* findPageAsset(std::string_view path) {
  if (path == "/") path = "/index.html";
  for (const PageAsset& asset : kAssets)
    if (asset.path == path) return &asset;
  return nullptr;
}

}  // namespace exameval::serve
