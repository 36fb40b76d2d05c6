// Near-duplicate detection: Dice coefficient over character bigrams of the
// text with spaces, punctuation and letter case removed.
#include <algorithm>
#include <unordered_map>

#include "service/organise/engine.h"
#include "service/organise/text.h"

namespace qlet::organise {

namespace {

// Duplicates show in their opening; comparing only that bounds the cost of long notes.
constexpr size_t kCompared = 2000;

std::u32string normalise(const std::string& s) {
  std::u32string out;
  for (char32_t c : text::decode(s)) {
    if (out.size() == kCompared) break;
    if (text::is_space(c) || text::is_punct(c)) continue;
    out.push_back(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

}  // namespace

double similarity(const std::string& a, const std::string& b) {
  std::u32string x = normalise(a), y = normalise(b);
  if (x.empty() || y.empty()) return 0;
  if (x == y) return 1;
  if (x.size() < 2 || y.size() < 2) return 0;
  std::unordered_map<std::u32string, int> grams;
  for (size_t i = 0; i + 1 < x.size(); ++i) ++grams[x.substr(i, 2)];
  int shared = 0;
  for (size_t i = 0; i + 1 < y.size(); ++i) {
    auto it = grams.find(y.substr(i, 2));
    if (it != grams.end() && it->second > 0) --it->second, ++shared;
  }
  return 2.0 * shared / static_cast<double>(x.size() - 1 + y.size() - 1);
}

}  // namespace qlet::organise
