// Category rules and keyword extraction.
#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "service/organise/rules.h"
#include "service/organise/text.h"

namespace qlet::organise {

namespace {

struct CategoryRule {
  const char* name;
  std::vector<std::string> keywords;  // Chinese keywords match as substrings, Latin ones as whole words
};

const std::vector<CategoryRule>& category_rules() {
  static const std::vector<CategoryRule> rules = {
      {"工作", {"会议", "开会", "汇报", "客户", "老板", "同事", "需求", "上线", "周报", "加班", "方案", "评审", "领导",
                "面试", "合同", "交付", "排期", "版本", "项目", "甲方", "kpi", "okr", "meeting", "client", "boss",
                "deadline", "report", "release", "roadmap", "project", "colleague", "standup"}},
      {"学习", {"学习", "课程", "笔记", "论文", "考试", "复习", "教程", "练习", "算法", "单词", "背书", "网课", "知识点",
                "course", "study", "learn", "lecture", "exam", "tutorial", "paper"}},
      {"阅读", {"读书", "读到", "这本书", "摘抄", "作者", "书里", "小说", "文章", "章节", "书单", "《", "book", "article",
                "novel", "chapter", "author", "reading"}},
      {"健康", {"跑步", "健身", "睡眠", "失眠", "医院", "体检", "感冒", "吃药", "锻炼", "减肥", "体重", "头疼", "牙医",
                "瑜伽", "gym", "workout", "sleep", "doctor", "dentist", "run", "running", "yoga"}},
      {"生活", {"超市", "做饭", "房租", "快递", "家里", "打扫", "买菜", "周末", "物业", "搬家", "洗衣", "外卖", "孩子",
                "爸妈", "grocery", "groceries", "rent", "laundry", "cook", "cooking", "home"}},
      {"财务", {"报销", "预算", "工资", "理财", "基金", "账单", "发票", "信用卡", "存钱", "花了", "转账", "股票",
                "budget", "invoice", "salary", "expense", "expenses", "tax", "bill"}},
      {"旅行", {"旅行", "机票", "酒店", "出差", "高铁", "签证", "行程", "景点", "火车票", "trip", "flight", "hotel",
                "travel", "visa", "itinerary"}},
      {"灵感", {"灵感", "点子", "想法", "脑洞", "如果能", "要是能", "可以做", "产品", "创意", "idea", "ideas",
                "maybe", "brainstorm", "concept", "what if"}},
      {"情绪", {"心情", "开心", "难过", "焦虑", "好累", "烦", "崩溃", "委屈", "郁闷", "emo", "mood", "tired", "upset",
                "anxious", "happy", "sad"}},
  };
  return rules;
}

bool latin_keyword(const std::string& k) {
  return !k.empty() && static_cast<unsigned char>(k[0]) < 0x80 && k != "《";
}

// Whole-word occurrences of an ASCII keyword (which may hold a space) in lowered text.
int count_word(const std::string& lowered, const std::string& k) {
  int n = 0;
  for (size_t pos = lowered.find(k); pos != std::string::npos; pos = lowered.find(k, pos + k.size())) {
    auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    bool before = pos == 0 || !word_char(lowered[pos - 1]);
    size_t end = pos + k.size();
    bool after = end >= lowered.size() || !word_char(lowered[end]);
    if (before && after) ++n;
  }
  return n;
}

int count_sub(const std::string& s, const std::string& k) {
  int n = 0;
  for (size_t pos = s.find(k); pos != std::string::npos; pos = s.find(k, pos + k.size())) ++n;
  return n;
}

const std::unordered_set<std::string>& stopwords() {
  static const std::unordered_set<std::string> words = {
      "的", "了", "是", "在", "我", "你", "他", "她", "它", "我们", "你们", "他们", "这", "那", "这个", "那个", "这些",
      "那些", "一个", "一下", "一些", "有", "没有", "和", "与", "跟", "就", "都", "也", "还", "又", "很", "太", "要",
      "会", "能", "可以", "不", "没", "吗", "吧", "呢", "啊", "哦", "嗯", "呀", "把", "被", "给", "让", "对", "从",
      "到", "上", "下", "里", "中", "说", "去", "来", "做", "看", "想", "觉得", "因为", "所以", "但是", "然后", "如果",
      "已经", "还是", "或者", "什么", "怎么", "为什么", "自己", "时候", "现在", "今天", "明天", "后天", "昨天",
      "今晚", "晚上", "早上", "上午", "下午", "中午", "周一", "周二", "周三", "周四", "周五", "周六", "周日", "星期",
      "下周", "本周", "这周", "记得", "一定", "需要", "应该", "可能", "比较", "非常", "真的", "一点", "东西", "事情",
      "问题", "感觉", "其实", "突然", "之前", "之后", "以后", "以前", "最近", "一直", "刚刚", "马上", "今年", "明年",
      "the", "a", "an", "and", "or", "but", "to", "of", "in", "on", "at", "for", "with", "is", "are", "was", "were",
      "be", "been", "it", "this", "that", "these", "those", "i", "you", "he", "she", "we", "they", "me", "my",
      "your", "our", "their", "do", "does", "did", "have", "has", "had", "not", "no", "so", "if", "then", "than",
      "just", "about", "from", "by", "as", "will", "would", "should", "can", "could", "need", "remember",
      "tomorrow", "today", "tonight", "next", "week", "monday", "tuesday", "wednesday", "thursday", "friday",
      "saturday", "sunday", "get", "got", "really", "very", "some", "any", "also", "all", "there", "here", "what",
      "when", "where", "who", "how", "why", "pm", "am", "up", "out", "into"};
  return words;
}

}  // namespace

const std::vector<std::string>& categories() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& r : category_rules()) out.emplace_back(r.name);
    return out;
  }();
  return names;
}

namespace rules {

bool is_stopword(const std::string& w) { return stopwords().count(w) > 0; }

bool is_rule_keyword(const std::string& w) {
  for (const auto& rule : category_rules())
    if (std::find(rule.keywords.begin(), rule.keywords.end(), w) != rule.keywords.end()) return true;
  return false;
}

bool is_content_word(const std::string& w) {
  if (w.empty() || is_stopword(w)) return false;
  std::u32string cps = text::decode(w);
  bool cjk = std::all_of(cps.begin(), cps.end(), text::is_cjk);
  bool latin = std::all_of(cps.begin(), cps.end(), [](char32_t c) { return text::is_latin_letter(c) || c == '\''; });
  return (cjk && cps.size() >= 2) || (latin && cps.size() >= 3);
}

std::vector<std::string> keywords(const std::vector<std::string>& words) {
  std::unordered_map<std::string, std::pair<int, size_t>> seen;  // word → (count, first index)
  for (size_t i = 0; i < words.size(); ++i) {
    if (!is_content_word(words[i])) continue;
    auto [it, fresh] = seen.try_emplace(words[i], 0, i);
    ++it->second.first;
  }
  std::vector<std::pair<std::string, std::pair<int, size_t>>> ranked(seen.begin(), seen.end());
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second.first != b.second.first) return a.second.first > b.second.first;
    return a.second.second < b.second.second;
  });
  std::vector<std::string> out;
  for (auto& [w, _] : ranked) out.push_back(w);
  return out;
}

Classified classify(const std::string& lowered, const std::vector<std::string>& words,
                    const std::map<std::string, std::string>& learned) {
  std::map<std::string, int> scores;
  std::vector<std::pair<std::string, int>> hits;  // keyword, weight
  std::vector<std::string> order;                 // categories by first score, for stable ties
  auto credit = [&](const std::string& category, const std::string& keyword, int weight) {
    if (!scores.count(category)) order.push_back(category);
    scores[category] += weight;
    hits.emplace_back(keyword, weight);
  };
  for (const auto& rule : category_rules()) {
    for (const auto& k : rule.keywords) {
      int n = latin_keyword(k) ? count_word(lowered, k) : count_sub(lowered, k);
      if (n > 0) credit(rule.name, k == "《" ? std::string("书") : k, 2 * n);
    }
  }
  // The user's own corrections outweigh the built-in rules.
  std::set<std::string> counted;
  for (const auto& w : words) {
    auto it = learned.find(w);
    if (it != learned.end() && counted.insert(w).second) credit(it->second, w, 5);
  }
  Classified out;
  int best = 0;
  for (const auto& c : order)
    if (scores[c] > best) best = scores[c], out.category = c;
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (auto& [k, _] : hits)
    if (std::find(out.matched.begin(), out.matched.end(), k) == out.matched.end()) out.matched.push_back(k);
  if (out.category.empty()) {
    auto kw = keywords(words);
    if (!kw.empty()) out.raw = kw.front();
  }
  return out;
}

std::vector<std::string> hashtags(const std::string& input) {
  std::u32string s = text::decode(input);
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '#' && s[i] != U'＃') continue;
    // "#" at a line start followed by a space is a heading, not a tag.
    size_t j = i + 1;
    while (j < s.size() && !text::is_space(s[j]) && s[j] != '#' && s[j] != U'＃' &&
           (!text::is_punct(s[j]) || s[j] == '_' || s[j] == '-'))
      ++j;
    bool numeric = std::all_of(s.begin() + i + 1, s.begin() + j, text::is_digit);
    if (j > i + 1 && j - i - 1 <= 24 && !numeric) {
      std::string tag = text::encode(s.substr(i + 1, j - i - 1));
      if (std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(tag);
    }
    if (j < s.size() && (s[j] == '#' || s[j] == U'＃') && j > i + 1) ++j;  // closing mark of "#话题#"
    i = j - 1;
  }
  return out;
}

}  // namespace rules
}  // namespace qlet::organise
