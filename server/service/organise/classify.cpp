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
  int weight;  // per occurrence of one of its keywords
  // Chinese keywords match as substrings; Latin ones as whole words, plurals
  // included ("flight" matches "flights"), phrases word by word.
  std::vector<std::string> keywords;
};

// A feeling named outright says more about a note than the topic it touches
// ("委屈，被领导当众批评"), so those keywords weigh more.
const std::vector<CategoryRule>& category_rules() {
  static const std::vector<CategoryRule> rules = {
      {"工作", 2,
       {"会议", "开会", "例会", "汇报", "客户", "老板", "同事", "需求", "上线", "周报", "加班", "方案", "评审", "领导",
        "面试", "合同", "交付", "排期", "版本", "项目", "甲方", "纪要", "前端", "后端", "产品经理", "发版", "年假",
        "绩效", "述职", "kpi", "okr", "meeting", "client", "boss", "deadline", "report", "release", "release notes",
        "roadmap", "project", "colleague", "coworker", "standup", "kickoff", "proposal", "slides", "presentation",
        "ppt", "interview", "candidate", "hiring", "contract", "pull request", "code review", "design review",
        "design doc", "sprint", "jira", "manager", "team", "offsite", "workshop", "customer", "stakeholder",
        "migration", "performance review", "board meeting", "bug", "hr", "demo", "sync", "shift", "视频会议"}},
      {"学习", 2,
       {"学习", "课程", "笔记", "论文", "考试", "复习", "教程", "练习", "算法", "单词", "背书", "网课", "知识点",
        "答辩", "考研", "雅思", "托福", "刷题", "做题", "面试题", "算法题", "开题", "作文", "高数", "线性代数",
        "course", "study", "learn", "practice", "lecture", "exam", "tutorial", "paper", "homework", "seminar", "vocabulary",
        "flashcard", "lesson", "coursera", "leetcode", "textbook", "statistics", "certification", "ielts", "toefl",
        "grammar", "thesis", "final paper", "spanish", "english speaking", "speaking", "口语", "office hour", "作业", "真题",
        "四级", "六级"}},
      {"阅读", 2,
       {"读书", "读到", "读完", "这本书", "看书", "本书", "图书馆", "书店", "摘抄", "作者", "书里", "小说", "文章",
        "章节", "书单", "《", "book", "the book", "article", "novel", "chapter", "author", "reading", "quote",
        "essay", "book club", "podcast", "magazine", "paperback", "reading list"}},
      {"健康", 2,
       {"跑步", "晨跑", "健身", "睡眠", "失眠", "医院", "医生", "体检", "复查", "感冒", "发烧", "咳嗽", "吃药", "锻炼",
        "减肥", "体重", "头疼", "头痛", "牙医", "瑜伽", "爬山", "游泳", "血压", "膝盖", "gym", "workout", "sleep",
        "doctor", "dentist", "run", "running", "ran", "yoga", "swim", "swimming", "jog", "meditation", "meditated",
        "headache", "pill", "medicine", "blood test", "blood pressure", "hospital", "fever", "knee", "diet",
        "hiit", "vitamin", "checkup", "sick leave", "running shoes", "抽血", "健身房", "marathon", "steps", "physio", "pain", "血脂", "血糖"}},
      {"生活", 2,
       {"超市", "做饭", "房租", "快递", "家里", "打扫", "买菜", "周末", "物业", "搬家", "洗衣", "外卖", "孩子", "爸妈",
        "牛奶", "鸡蛋", "水果", "蛋糕", "生日", "聚餐", "家具", "阳台", "停水", "停电", "宜家", "扫地机", "扫地机器人", "吹风机", "洗衣机", "降噪耳机",
        "grocery", "groceries", "rent", "laundry", "cook", "cooking", "home", "dinner", "lunch", "breakfast",
        "fridge", "kitchen", "plant", "haircut", "car", "kids", "mom", "birthday", "gift", "flowers", "neighbors",
        "apartment", "clean", "cleaning", "shopping", "ikea", "costco", "winter boots", "wifi", "furniture",
        "repair", "vet", "cat", "dog", "restaurant", "ramen", "farmers market", "light bulb", "standing desk",
        "musical", "oat milk", "landlord", "heater", "soap", "detergent", "water filter", "vacuum", "吸尘器", "想买", "入手",
        "种草", "下单", "buy a", "buy an", "bought a", "order a", "ordered a", "衣柜", "水电费", "电费"}},
      {"财务", 2,
       {"报销", "预算", "工资", "理财", "基金", "账单", "发票", "信用卡", "存钱", "花了", "转账", "股票", "年终奖",
        "房贷", "押金", "退税", "定投", "会员", "还款", "budget", "invoice", "salary", "expense", "expense report",
        "tax", "taxes", "bill", "savings", "payday", "credit card", "bank", "loan", "mortgage", "refund",
        "subscription", "index fund", "fund", "stock", "receipt", "wallet", "insurance", "dollars", "split the bill",
        "fee", "生活费", "扣款", "转了"}},
      {"旅行", 2,
       {"旅行", "机票", "酒店", "出差", "高铁", "签证", "行程", "景点", "火车票", "攻略", "护照", "改签", "民宿",
        "滑雪", "trip", "flight", "hotel", "travel", "visa", "itinerary", "passport", "airbnb", "airport",
        "train tickets", "check-in", "packing list", "embassy", "vacation", "luggage", "fly", "book flights",
        "book a flight", "hostel", "train to", "the train", "train station", "by train"}},
      {"灵感", 3,
       {"灵感", "点子", "想法", "脑洞", "如果能", "要是能", "可以做", "也许可以", "想到一个", "产品", "创意", "idea",
        "ideas", "maybe", "brainstorm", "concept", "what if", "side project", "newsletter", "prototype"}},
      {"情绪", 3,
       {"心情", "开心", "难过", "焦虑", "好累", "很累", "太累", "累死", "烦", "崩溃", "委屈", "郁闷", "伤心", "生气",
        "失落", "孤独", "emo", "mood", "tired", "upset", "anxious", "happy", "sad", "annoyed", "angry",
        "frustrated", "stressed", "lonely", "i miss", "excited", "grateful", "exhausted", "worried", "procrastinate"}},
  };
  return rules;
}

// Idea cues that hedge more than they frame: they weigh like a topic word.
int weight_of(const CategoryRule& rule, const std::string& keyword) {
  static const std::unordered_set<std::string> weak = {"maybe", "产品", "concept", "可以做", "newsletter", "prototype"};
  return weak.count(keyword) ? 2 : rule.weight;
}

// Words that point at a category but say nothing about what the note is
// about: they score, yet do not become tags.
const std::unordered_set<std::string>& cue_words() {
  static const std::unordered_set<std::string> cues = {
      "想法", "点子", "灵感", "如果能", "要是能", "可以做", "也许可以", "想到一个", "书里", "读到", "读完", "这本书",
      "本书", "花了", "家里", "周末", "孩子", "idea", "ideas", "maybe", "what if", "brainstorm", "concept",
      "reading", "the book", "home", "ran", "sync", "team", "office", "书", "项目", "project", "mom", "kids",
      "练习", "study", "learn", "practice", "想买", "入手", "种草", "下单", "buy a", "buy an", "bought a",
      "order a", "ordered a", "train to", "the train", "by train"};
  return cues;
}

bool latin_keyword(const std::string& k) {
  return !k.empty() && static_cast<unsigned char>(k[0]) < 0x80 && k != "《";
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; }

struct Span {
  size_t begin, end;  // bytes of the lowered text
};

// The first byte of an ASCII character at `pos`, else the bytes of the
// multi-byte character there.
uint32_t lead(const std::string& s, size_t pos) {
  unsigned char c = static_cast<unsigned char>(s[pos]);
  size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  uint32_t key = 0;
  for (size_t i = 0; i < n && pos + i < s.size(); ++i) key = key << 8 | static_cast<unsigned char>(s[pos + i]);
  return key;
}

struct Keyword {
  const CategoryRule* rule;
  const std::string* text;
};

// Every keyword under the bytes it opens with (one for a Latin keyword, the
// three of its first character otherwise), so the text is read once.
const std::unordered_map<uint32_t, std::vector<Keyword>>& keyword_index() {
  static const auto index = [] {
    std::unordered_map<uint32_t, std::vector<Keyword>> m;
    for (const auto& rule : category_rules())
      for (const auto& k : rule.keywords) m[lead(k, 0)].push_back({&rule, &k});
    return m;
  }();
  return index;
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

bool is_cue_word(const std::string& w) { return cue_words().count(w) > 0; }

std::string singular(const std::string& w) {
  bool latin = !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  if (!latin || w.size() <= 3 || w.back() != 's' || w[w.size() - 2] == 's') return w;
  if (w.size() > 4 && w.compare(w.size() - 3, 3, "ies") == 0) return w.substr(0, w.size() - 3) + "y";
  return w.substr(0, w.size() - 1);
}

bool is_rule_keyword(const std::string& w) {
  for (const auto& rule : category_rules())
    for (const auto& k : rule.keywords)
      if (k == w || (latin_keyword(k) && k == singular(w))) return true;
  return false;
}

bool is_content_word(const std::string& w) {
  if (w.empty() || is_stopword(w)) return false;
  std::u32string cps = text::decode(w);
  bool cjk = std::all_of(cps.begin(), cps.end(), text::is_cjk);
  bool latin = std::all_of(cps.begin(), cps.end(), [](char32_t c) { return text::is_latin_letter(c) || c == '\''; });
  return (cjk && cps.size() >= 2) || (latin && cps.size() >= 3);
}

bool topic_word(const std::string& w) {
  if (!is_content_word(w) || is_cue_word(w)) return false;
  std::u32string cps = text::decode(w);
  if (text::is_cjk(cps[0])) return false;  // ICU gives no part of speech; Chinese verbs look like nouns
  auto ends = [&](const char* suffix) {
    std::string_view s(suffix);
    return w.size() > s.size() + 2 && w.compare(w.size() - s.size(), s.size(), s) == 0;
  };
  if (ends("ing") || ends("ed") || ends("ly") || ends("ful") || ends("ous") || ends("ive")) return false;
  static const std::unordered_set<std::string> verbs = {
      "make", "take", "give", "keep", "went", "said", "says", "feel", "felt", "look", "looks", "want", "like", "know",
      "think", "thought", "come", "came", "turn", "turns", "hide", "hides", "suggest", "works", "work", "still",
      "again", "much", "many", "more", "most", "less", "last", "great", "good", "nice", "best", "better", "long",
      "old", "new", "late", "early", "every", "each", "other", "another", "same", "such", "only", "even", "ever",
      "never", "always", "often", "once", "twice", "minutes", "hours", "days", "weeks", "months", "year", "years",
      "time", "thing", "things", "lot", "way", "day", "night", "morning", "evening", "afternoon", "yesterday",
      "was", "were", "been", "being", "has", "had", "let", "put", "set", "try", "use", "used", "send", "tell", "ask",
      "call", "email", "meet", "read", "write", "finish", "start", "stop", "done", "one", "two", "three", "four",
      "five", "ten", "half", "first", "second", "third", "next", "week", "month", "fine", "okay", "sure", "lost",
      "weather", "mine", "ours", "yours", "them", "him", "her", "its", "which", "while", "because", "though",
      "after", "before", "over", "under", "too", "why", "how", "what", "weekend", "weekends", "back", "away",
      "around", "soon", "later", "late", "early", "due", "ago", "yet", "anyway", "maybe", "please", "thanks"};
  return verbs.count(w) == 0;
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
  // Where each category first shows in the text: of two that score the
  // same, the one the note opens with is its subject.
  std::map<std::string, size_t> first_at;
  auto credit = [&](const std::string& category, const std::string& keyword, int weight, size_t at) {
    auto [it, fresh] = first_at.try_emplace(category, at);
    if (!fresh) it->second = std::min(it->second, at);
    scores[category] += weight;
    hits.emplace_back(keyword, weight);
  };
  // Every occurrence of every keyword; where two overlap the longer one
  // counts ("面试题" is study, not an interview; "expense report" is money).
  struct Match {
    Span span;
    const CategoryRule* rule;
    const std::string* keyword;
  };
  std::vector<Match> found;
  const auto& index = keyword_index();
  for (size_t pos = 0; pos < lowered.size(); ++pos) {
    unsigned char c = static_cast<unsigned char>(lowered[pos]);
    if ((c & 0xC0) == 0x80) continue;  // inside a character
    auto bucket = index.find(lead(lowered, pos));
    if (bucket == index.end()) continue;
    bool word_start = pos == 0 || !word_char(lowered[pos - 1]);
    for (const auto& k : bucket->second) {
      const std::string& kw = *k.text;
      if (lowered.compare(pos, kw.size(), kw) != 0) continue;
      size_t end = pos + kw.size();
      if (latin_keyword(kw)) {
        // Whole words only, a plural "s" or "es" allowed.
        if (!word_start) continue;
        if (end < lowered.size() && lowered[end] == 's') ++end;
        else if (lowered.compare(end, 2, "es") == 0) end += 2;
        if (end < lowered.size() && word_char(lowered[end])) continue;
      }
      found.push_back({{pos, end}, k.rule, &kw});
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) {
    return a.span.end - a.span.begin > b.span.end - b.span.begin;
  });
  std::vector<Span> taken;
  std::vector<const Match*> kept;
  for (const auto& m : found) {
    bool overlaps = std::any_of(taken.begin(), taken.end(), [&](const Span& t) {
      return m.span.begin < t.end && t.begin < m.span.end;
    });
    if (overlaps) continue;
    taken.push_back(m.span);
    kept.push_back(&m);
  }
  // In rule order, so ties go to the earlier category as before; within a
  // rule in the order the text has them.
  std::sort(kept.begin(), kept.end(), [](const Match* a, const Match* b) {
    return a->rule != b->rule ? a->rule < b->rule : a->span.begin < b->span.begin;
  });
  for (const Match* m : kept) {
    const std::string& k = *m->keyword;
    // Tags read the text's own form of a keyword ("pills", not "pill").
    std::string said = k == "《" ? std::string("书") : lowered.substr(m->span.begin, m->span.end - m->span.begin);
    credit(m->rule->name, is_cue_word(k) ? k : said, weight_of(*m->rule, k), m->span.begin);
  }
  // The user's own corrections outweigh the built-in rules.
  std::set<std::string> counted;
  for (const auto& w : words) {
    auto it = learned.find(w);
    if (it == learned.end()) it = learned.find(singular(w));
    if (it != learned.end() && counted.insert(it->first).second) credit(it->second, it->first, 5, 0);
  }
  Classified out;
  int best = 0;
  for (const auto& [c, score] : scores)
    if (score > best || (score == best && first_at[c] < first_at[out.category])) best = score, out.category = c;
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
