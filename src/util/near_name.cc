/*
 * Computes an edit distance that ignores ASCII letter case and counts swapped neighbours, then
 * uses it to suggest known names. NearestNames runs NameEditDistance against each known name and
 * keeps only the names tied at the smallest distance within each one's allowance.
 */
#include "util/near_name.h"

#include <algorithm>

namespace zun {
namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

}  // namespace

size_t NameEditDistance(std::string_view a, std::string_view b) {
  // Three rows of the distance table: the row two back is needed for a swap.
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  // Row 0 costs j insertions; when a is empty the loop never runs and the answer is b.size().
  for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = FoldAscii(a[i - 1]) == FoldAscii(b[j - 1]);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && FoldAscii(a[i - 1]) == FoldAscii(b[j - 2]) &&
          FoldAscii(a[i - 2]) == FoldAscii(b[j - 1])) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    // The rows rotate: last gets the row just filled and before the one above it, and row keeps
    // stale values that the next pass overwrites.
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

std::vector<std::string_view> NearestNames(std::string_view name,
                                           const std::vector<std::string_view>& known) {
  std::vector<std::string_view> nearest;
  size_t best = 0;
  for (std::string_view k : known) {
    const size_t distance = NameEditDistance(name, k);
    if (distance == 0) return {};
    // The allowance is a quarter of the known name's length, clamped: "Nm" gives 0, raised to 1;
    // "IdPath" gives 6/4 = 1; "PrimaryStoraPath" gives 4, lowered to 3.
    if (distance > std::clamp<size_t>(k.size() / 4, 1, 3)) continue;
    if (nearest.empty() || distance < best) {
      nearest.clear();
      best = distance;
    }
    if (distance == best) nearest.push_back(k);
  }
  return nearest;
}

}  // namespace zun
