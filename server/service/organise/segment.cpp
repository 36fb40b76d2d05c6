// Word segmentation. ICU's word BreakIterator uses its dictionary for Han
// text, which is good enough for keyword rules and recurrence counts, but it
// splits many everyday compounds ("橘猫" → 橘/猫, "降噪耳机" → 降/噪/耳机); the
// compounds listed here are kept whole and ICU segments the text between them.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "service/organise/engine.h"
#include "service/organise/text.h"

namespace qlet::organise {

namespace {

// Creating a BreakIterator loads dictionaries; clone a prototype instead.
std::unique_ptr<icu::BreakIterator> new_word_iterator() {
  static std::once_flag once;
  static std::unique_ptr<icu::BreakIterator> prototype;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    prototype.reset(icu::BreakIterator::createWordInstance(icu::Locale::getChinese(), status));
    if (U_FAILURE(status)) prototype.reset();
  });
  if (!prototype) return nullptr;
  return std::unique_ptr<icu::BreakIterator>(prototype->clone());
}

// Compounds by their first character, longest first.
const std::unordered_map<char32_t, std::vector<std::u32string>>& compounds() {
  static const auto by_first = [] {
    static const char* const list[] = {
        "橘猫",     "猫粮",     "狗粮",   "猫砂",       "猫咪",     "降噪耳机", "耳机",       "扫地机器人", "扫地机",
        "机器人",   "吹风机",   "戴森",   "运动鞋",     "跑鞋",     "动态规划", "第一性原理", "线性代数",   "机器学习",
        "深度学习", "人工智能", "复利",   "番茄钟",     "小程序",   "燕麦奶",   "咖啡豆",     "洗衣机",     "空气炸锅",
        "电动牙刷", "机械键盘", "显示器", "笔记本电脑", "投影仪",   "加湿器",   "净化器",     "站会",       "例会",
        "周报",     "月报",     "复盘",   "排期",       "开题报告", "年终奖",   "房贷",       "公积金",     "晨跑",
        "改签",     "民宿",     "双十一", "双十二",     "书架",     "翻译器",   "老照片",     "二叉树",     "吉他"};
    std::unordered_map<char32_t, std::vector<std::u32string>> m;
    for (const char* w : list) {
      std::u32string u = text::decode(w);
      m[u[0]].push_back(u);
    }
    for (auto& [_, v] : m)
      std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return m;
  }();
  return by_first;
}

void icu_words(const std::string& piece, icu::BreakIterator& it, std::vector<std::string>& out) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(piece);
  it.setText(u);
  int32_t start = it.first();
  for (int32_t end = it.next(); end != icu::BreakIterator::DONE; start = end, end = it.next()) {
    // Rule status 0 marks spaces and punctuation.
    if (it.getRuleStatus() == UBRK_WORD_NONE) continue;
    std::string w;
    u.tempSubStringBetween(start, end).toUTF8String(w);
    out.push_back(text::lower(w));
  }
}

}  // namespace

std::vector<std::string> words(const std::string& input) {
  std::vector<std::string> out;
  auto it = new_word_iterator();
  if (!it) return out;
  std::u32string s = text::decode(input);
  const auto& lexicon = compounds();
  size_t piece = 0;
  for (size_t i = 0; i < s.size();) {
    auto entry = lexicon.find(s[i]);
    const std::u32string* hit = nullptr;
    if (entry != lexicon.end())
      for (const auto& w : entry->second)
        if (s.compare(i, w.size(), w) == 0) {
          hit = &w;
          break;
        }
    if (!hit) {
      ++i;
      continue;
    }
    if (i > piece) icu_words(text::encode(std::u32string_view(s).substr(piece, i - piece)), *it, out);
    out.push_back(text::encode(*hit));
    i += hit->size();
    piece = i;
  }
  if (piece < s.size()) icu_words(text::encode(std::u32string_view(s).substr(piece)), *it, out);
  return out;
}

}  // namespace qlet::organise
