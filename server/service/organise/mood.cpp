// Sentiment lexicon → valence and arousal.
#include <string_view>

#include "service/organise/rules.h"
#include "service/organise/text.h"

namespace qlet::organise::rules {

namespace {

struct Entry {
  std::string_view word;
  double v, a;
};

// Valence and arousal per word, 0..1, after the usual circumplex placement.
constexpr Entry kLexicon[] = {
    {"开心", 0.85, 0.65}, {"高兴", 0.85, 0.65}, {"快乐", 0.85, 0.6},  {"兴奋", 0.85, 0.9},  {"激动", 0.8, 0.9},
    {"期待", 0.75, 0.7},  {"满意", 0.8, 0.45},  {"顺利", 0.8, 0.45},  {"不错", 0.75, 0.45}, {"喜欢", 0.8, 0.55},
    {"感谢", 0.8, 0.45},  {"轻松", 0.75, 0.25}, {"放松", 0.75, 0.2},  {"平静", 0.65, 0.15}, {"舒服", 0.8, 0.3},
    {"成功", 0.85, 0.7},  {"好玩", 0.8, 0.7},   {"哈哈", 0.8, 0.7},   {"棒", 0.85, 0.7},    {"幸福", 0.9, 0.5},
    {"难过", 0.15, 0.4},  {"伤心", 0.1, 0.45},  {"累", 0.3, 0.2},     {"疲惫", 0.25, 0.15}, {"困", 0.4, 0.1},
    {"烦", 0.2, 0.7},     {"焦虑", 0.15, 0.85}, {"担心", 0.25, 0.7},  {"紧张", 0.3, 0.85},  {"着急", 0.25, 0.85},
    {"生气", 0.1, 0.9},   {"愤怒", 0.05, 0.95}, {"崩溃", 0.05, 0.9},  {"失望", 0.15, 0.35}, {"糟糕", 0.1, 0.6},
    {"压力", 0.25, 0.75}, {"头疼", 0.2, 0.6},   {"失眠", 0.2, 0.6},   {"无聊", 0.35, 0.1},  {"郁闷", 0.2, 0.35},
    {"委屈", 0.15, 0.5},  {"孤独", 0.2, 0.25},  {"害怕", 0.15, 0.85},
    {"happy", 0.85, 0.65}, {"glad", 0.8, 0.5},  {"great", 0.85, 0.65}, {"love", 0.85, 0.6}, {"excited", 0.85, 0.9},
    {"relaxed", 0.75, 0.2}, {"calm", 0.65, 0.15}, {"nice", 0.75, 0.4}, {"sad", 0.15, 0.35}, {"tired", 0.3, 0.2},
    {"angry", 0.1, 0.9},  {"anxious", 0.15, 0.85}, {"worried", 0.25, 0.7}, {"stressed", 0.2, 0.8},
    {"bored", 0.35, 0.1}, {"upset", 0.15, 0.6}, {"awful", 0.1, 0.6},
};

constexpr std::u32string_view kNegations = U"不没别未";

}  // namespace

Mood mood(const std::string& input) {
  std::string lowered = text::lower(input);
  double sum_v = 0, sum_a = 0;
  int hits = 0;
  for (const auto& e : kLexicon) {
    for (size_t pos = lowered.find(e.word); pos != std::string::npos; pos = lowered.find(e.word, pos + e.word.size())) {
      bool latin = static_cast<unsigned char>(e.word[0]) < 0x80;
      if (latin) {
        bool before = pos == 0 || !std::isalpha(static_cast<unsigned char>(lowered[pos - 1]));
        size_t end = pos + e.word.size();
        bool after = end >= lowered.size() || !std::isalpha(static_cast<unsigned char>(lowered[end]));
        if (!before || !after) continue;
      }
      // A negation right before the word mirrors its valence ("不开心").
      bool negated = false;
      if (!latin && pos >= 3) {
        std::u32string prev = text::decode(lowered.substr(pos - 3, 3));
        negated = prev.size() == 1 && kNegations.find(prev[0]) != std::u32string_view::npos;
      } else if (latin && pos >= 4) {
        negated = lowered.compare(pos - 4, 4, "not ") == 0;
      }
      sum_v += negated ? 1.0 - e.v : e.v;
      sum_a += e.a;
      ++hits;
    }
  }
  Mood m;
  if (hits == 0) return m;
  size_t bangs = 0;
  for (char32_t c : text::decode(input))
    if (c == '!' || c == U'！') ++bangs;
  m.hits = hits;
  m.v = sum_v / hits;
  m.a = std::min(1.0, sum_a / hits + 0.05 * static_cast<double>(std::min<size_t>(bangs, 4)));
  m.confidence = std::min(1.0, 0.35 + 0.2 * hits);
  return m;
}

}  // namespace qlet::organise::rules
