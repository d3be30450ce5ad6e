#include "DidYouMean.h"

#include <algorithm>

#include "LetterCase.h"

namespace plughost {

namespace {

// Edits (insert, delete, replace, swap of neighbours) from a to b.
size_t EditDistance(const std::string& a, const std::string& b) {
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

}  // namespace

std::string ClosestName(const std::string& wanted, const std::vector<std::string>& names) {
  const std::string w = Lower(wanted);
  if (w.empty()) return "";
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& name : names) {
    const std::string n = Lower(name);
    if (n == w) return name;
    size_t distance = EditDistance(w, n);
    // A name the user began to type counts as one edit away.
    if (n.size() > w.size() && w.size() >= 3 && n.compare(0, w.size(), w) == 0) distance = std::min<size_t>(distance, 1);
    if (best.empty() || distance < bestDistance) {
      best = name;
      bestDistance = distance;
    }
  }
  // One edit in short names, up to a third of the letters in longer ones.
  const size_t allowed = std::max<size_t>(1, std::max(w.size(), Lower(best).size()) / 3);
  return !best.empty() && bestDistance <= allowed ? best : "";
}

std::string DidYouMean(const std::string& wanted, const std::vector<std::string>& names) {
  const std::string closest = ClosestName(wanted, names);
  return closest.empty() ? "" : "; did you mean '" + closest + "'?";
}

}  // namespace plughost
