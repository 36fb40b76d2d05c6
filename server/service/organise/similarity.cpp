// Near-duplicate detection: Dice coefficient over character bigrams of the
// text with spaces, punctuation and letter case removed.
#include <algorithm>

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

Shingles shingles(const std::string& text) {
  Shingles out{normalise(text), {}};
  const std::u32string& x = out.text;
  if (x.size() >= 2) out.bigrams.reserve(x.size() - 1);
  for (size_t i = 0; i + 1 < x.size(); ++i) out.bigrams.push_back(uint64_t(x[i]) << 32 | x[i + 1]);
  std::sort(out.bigrams.begin(), out.bigrams.end());
  return out;
}

double similarity(const Shingles& a, const Shingles& b) {
  if (a.text.empty() || b.text.empty()) return 0;
  if (a.text == b.text) return 1;
  if (a.text.size() < 2 || b.text.size() < 2) return 0;
  // Bigrams both texts have, each counted as often as the rarer side has it.
  size_t shared = 0;
  for (auto x = a.bigrams.begin(), y = b.bigrams.begin(); x != a.bigrams.end() && y != b.bigrams.end();) {
    if (*x < *y) ++x;
    else if (*y < *x) ++y;
    else ++shared, ++x, ++y;
  }
  return 2.0 * static_cast<double>(shared) / static_cast<double>(a.bigrams.size() + b.bigrams.size());
}

double similarity(const std::string& a, const std::string& b) { return similarity(shingles(a), shingles(b)); }

}  // namespace qlet::organise
