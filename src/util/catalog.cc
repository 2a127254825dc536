/*
 * Texts are looked up in the compiled catalog by binary search. When no entry is found, the
 * English text that was passed in comes back.
 */
#include "util/catalog.h"

#include <algorithm>

#include "util/catalog_table.h"

namespace zun {
namespace {

const catalog::CatalogEntry* Find(std::string_view msgid) {
  const catalog::CatalogEntry* end = catalog::kCatalogEntries + catalog::kCatalogSize;
  // lower_bound relies on the table being sorted by msgid byte for byte. It may stop at a
  // neighbouring entry, which is why the match is checked.
  const catalog::CatalogEntry* it = std::lower_bound(
      catalog::kCatalogEntries, end, msgid,
      [](const catalog::CatalogEntry& e, std::string_view id) { return e.msgid < id; });
  return it != end && it->msgid == msgid ? it : nullptr;
}

}  // namespace

std::string_view Tr(Lang lang, std::string_view msgid) {
  if (lang == Lang::kZh) {
    if (const catalog::CatalogEntry* e = Find(msgid)) return e->zh;
  }
  return msgid;
}

std::string_view TrPlural(Lang lang, int64_t n, std::string_view singular,
                          std::string_view plural) {
  if (lang == Lang::kZh) {
    // The Chinese form is keyed by the singular and ignores n.
    if (const catalog::CatalogEntry* e = Find(singular)) return e->zh;
  }
  return n == 1 ? singular : plural;
}

}  // namespace zun
