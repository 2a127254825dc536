// The compiled catalog: po/zh_CN.po turned into a table at build time (scripts/po_to_cc.py), so
// that no file has to be found at run time. Read only by util/catalog.cc and its test.
#pragma once

#include <cstddef>
#include <string_view>

namespace zun::catalog {

struct CatalogEntry {
  std::string_view msgid;         // the English source text
  std::string_view msgid_plural;  // its plural form; empty for a text without a count
  std::string_view zh;            // the Chinese text (never empty)
};

// Sorted by msgid, byte for byte; kCatalogSize entries.
extern const CatalogEntry kCatalogEntries[];
extern const size_t kCatalogSize;

}  // namespace zun::catalog
