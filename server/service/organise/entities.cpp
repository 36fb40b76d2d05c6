// Entity rules: people, projects, items and recurring concepts.
#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>

#include "service/organise/rules.h"
#include "service/organise/text.h"

namespace qlet::organise::rules {

namespace {

using text::decode;
using text::encode;

constexpr std::u32string_view kSurnames =
    U"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟"
    U"谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤";

// Titles after a surname, longest first so "总监" wins over "总".
const std::vector<std::u32string>& titles() {
  static const std::vector<std::u32string> t = {U"总监", U"经理", U"老师", U"主任", U"医生", U"律师", U"教授",
                                                U"博士", U"老板", U"总", U"姐", U"哥"};
  return t;
}

// Characters that turn "X总"/"X姐"/"X哥" into an ordinary word (总体, 总结, 哥们, ...).
constexpr std::u32string_view kNotAfterShortTitle = U"体结是共算之部额量数裁统们妹";

constexpr std::u32string_view kNotBeforeOldYoung = U"大从最很太缩变较多减古养元父年衰胆";

// Words that open with 老/小 and a surname but name no one.
bool old_young_word(std::u32string_view rest) {
  for (std::u32string_view w : {U"小程序", U"小黄车", U"小白菜", U"小金库", U"小马甲", U"小周末", U"老干妈", U"老江湖"})
    if (rest.substr(0, w.size()) == w) return true;
  return false;
}

bool is_surname(char32_t c) { return kSurnames.find(c) != std::u32string_view::npos; }

class Collector {
 public:
  void add(std::string kind, std::string name) {
    name = text::trim(name);
    if (name.empty() || text::length(name) > 24) return;
    for (const auto& e : list_)
      if (e.name == name) return;
    list_.push_back({std::move(kind), std::move(name)});
  }
  bool has(const std::string& name) const {
    return std::any_of(list_.begin(), list_.end(), [&](const auto& e) {
      return e.name == name || e.name.find(name) != std::string::npos;
    });
  }
  std::vector<EntityMention> take() { return std::move(list_); }

 private:
  std::vector<EntityMention> list_;
};

void chinese_people(const std::u32string& s, Collector& out) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    char32_t c = s[i];
    if (c == '@' || c == U'＠') {
      size_t j = i + 1;
      while (j < s.size() && j - i <= 16 && !text::is_space(s[j]) && (!text::is_punct(s[j]) || s[j] == '_')) ++j;
      if (j > i + 1) out.add("person", encode(s.substr(i + 1, j - i - 1)));
      i = j - 1;
      continue;
    }
    // 老王, 小李, unless the 老/小 belongs to the word before it (大小, 从小, 养老...).
    if ((c == U'老' || c == U'小') && is_surname(s[i + 1]) &&
        (i == 0 || kNotBeforeOldYoung.find(s[i - 1]) == std::u32string_view::npos) &&
        !old_young_word(std::u32string_view(s).substr(i))) {
      out.add("person", encode(s.substr(i, 2)));
      ++i;
      continue;
    }
    if (is_surname(c)) {
      for (const auto& t : titles()) {
        if (s.compare(i + 1, t.size(), t) != 0) continue;
        size_t end = i + 1 + t.size();
        if (t.size() == 1 && end < s.size() && kNotAfterShortTitle.find(s[end]) != std::u32string_view::npos) break;
        out.add("person", encode(s.substr(i, 1 + t.size())));
        i = end - 1;
        break;
      }
    }
  }
}

void quoted_projects(const std::u32string& s, Collector& out) {
  const std::pair<char32_t, char32_t> pairs[] = {{U'「', U'」'}, {U'《', U'》'}, {U'『', U'』'}};
  for (auto [open, close] : pairs) {
    for (size_t i = s.find(open); i != std::u32string::npos; i = s.find(open, i + 1)) {
      size_t j = s.find(close, i + 1);
      if (j == std::u32string::npos) break;
      if (j > i + 1 && j - i - 1 <= 20) out.add("project", encode(s.substr(i + 1, j - i - 1)));
    }
  }
}

// "凤凰项目" from the segmented words; "project Apollo" / "Apollo project" in English.
void named_projects(const std::vector<std::string>& words, const std::u32string& s, Collector& out) {
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i] != "项目") continue;
    const std::string& prev = words[i - 1];
    std::u32string p = decode(prev);
    // "「凤凰」项目" is the quoted 凤凰 again.
    if (p.size() >= 2 && std::all_of(p.begin(), p.end(), text::is_cjk) && !is_stopword(prev) && prev != "这个" &&
        prev != "新" && prev != "整个" && !out.has(prev))
      out.add("project", prev + "项目");
  }
  // English: the capitalised words after "project" ("Project Hail Mary"), or
  // one before a lower-case "project" ("the Atlas project").
  std::string u = encode(s);
  std::string lowered = text::lower(u);
  for (size_t pos = lowered.find("project"); pos != std::string::npos; pos = lowered.find("project", pos + 7)) {
    std::string name;
    size_t after = pos + 7;
    for (int words_taken = 0; words_taken < 3; ++words_taken) {
      size_t b = after;
      while (b < u.size() && u[b] == ' ') ++b;
      size_t end = b;
      while (end < u.size() && std::isalnum(static_cast<unsigned char>(u[end]))) ++end;
      if (end == b || !std::isupper(static_cast<unsigned char>(u[b]))) break;
      name += " " + u.substr(b, end - b);
      after = end;
    }
    if (!name.empty()) out.add("project", "Project" + name);
    if (pos >= 2 && u[pos - 1] == ' ' && u[pos] == 'p') {
      size_t b = pos - 1;
      while (b > 0 && std::isalnum(static_cast<unsigned char>(u[b - 1]))) --b;
      if (b < pos - 1 && std::isupper(static_cast<unsigned char>(u[b])))
        out.add("project", "Project " + u.substr(b, pos - 1 - b));
    }
  }
}

bool listed(const std::vector<std::string>& list, const std::string& w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

bool common_capitalised(const std::string& w) {
  static const std::vector<std::string> common = {
      "I", "I'm", "I'll", "I've", "I'd", "The", "A", "An", "And", "But", "Or", "So", "If", "Then", "This", "That",
      "It", "We", "You", "He", "She", "They", "My", "Our", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
      "Saturday", "Sunday", "Mondays", "Tuesdays", "Wednesdays", "Thursdays", "Fridays", "Saturdays", "Sundays",
      "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December", "Christmas", "Project", "Remember", "Buy", "Call", "Email", "Meet", "Ask", "Tell",
      "Need", "Next", "Tomorrow", "Today", "Tonight", "OK", "Ok", "Hi", "Hello", "Thanks", "Todo", "TODO", "Note",
      "Idea", "Maybe", "What", "When", "Why", "How", "Where", "Who", "Don't", "Do", "Is", "Are", "Was", "Can",
      "Will", "Should", "Just", "Also", "Not", "No", "Yes", "Let's", "Let", "Get", "Finish", "Send", "Check", "Read",
      "Mom", "Dad", "Mum", "Grandpa", "Grandma", "Chapter", "Part", "Spanish", "English", "French", "German",
      "Japanese", "Chinese", "Korean", "Rust", "Python", "Java", "Dr", "Mr", "Mrs", "Ms", "Prof"};
  return listed(common, w);
}

// Places are not entities here; without this list they pass for names.
bool place(const std::string& w) {
  static const std::vector<std::string> places = {
      "Beijing", "Shanghai", "Shenzhen", "Guangzhou", "Hangzhou", "Chengdu", "Chongqing", "Nanjing", "Wuhan",
      "Xi'an", "Suzhou", "Xiamen", "Kunming", "Yunnan", "Tibet", "Hong", "Kong", "Macau", "Taipei", "Tokyo",
      "Kyoto", "Osaka", "Hokkaido", "Seoul", "Singapore", "Bangkok", "Bali", "Sydney", "Melbourne", "London",
      "Paris", "Berlin", "Munich", "Rome", "Milan", "Madrid", "Barcelona", "Lisbon", "Amsterdam", "Vienna",
      "Prague", "Zurich", "Dublin", "Iceland", "York", "Boston", "Seattle", "Chicago", "Vancouver", "Toronto",
      "California", "Texas", "Japan", "China", "Korea", "Thailand", "Vietnam", "France", "Germany", "Italy",
      "Spain", "Portugal", "Europe", "Asia", "America", "Canada", "Australia", "Mexico", "India", "Yellow",
      "Mountain", "River", "Lake", "Street", "Road", "Park", "Airport", "Station", "Hanoi", "Dubai", "Istanbul",
      "Athens", "Venice", "Florence", "Edinburgh", "Oslo", "Stockholm", "Copenhagen", "Helsinki", "Budapest",
      "Cairo", "Phuket", "Hawaii", "Switzerland", "Norway", "Sweden", "Greece", "Egypt", "Turkey", "Malaysia",
      "Indonesia", "Philippines", "Qingdao", "Sanya", "Lhasa", "Guilin", "Harbin", "Dali", "Lijiang", "Zhangjiajie"};
  return listed(places, w);
}

// Products people buy and compare by name; "Kindle 里存了好多书" is about a thing.
bool brand(const std::string& w) {
  static const std::vector<std::string> brands = {
      "Kindle", "Kobo", "Sony", "Bose", "Apple", "iPhone", "iPad", "MacBook", "AirPods", "Nike", "Asics", "Adidas",
      "Fuji", "Fujifilm", "Canon", "Nikon", "Samsung", "Huawei", "MatePad", "Xiaomi", "Dyson", "Netflix", "Spotify",
      "Notion", "Obsidian", "Chrome", "Excel", "Jira", "Slack", "Figma", "Roomba", "PlayStation", "Xbox",
      "Nintendo", "Garmin", "Flexispot", "Lego", "Tesla", "Pixel", "ThinkPad", "Airpods", "Steam"};
  return listed(brands, w);
}

// Words that complete a model name: "iPad Air", "iPhone 15 Pro", "Apple Watch".
bool model_suffix(const std::string& w) {
  static const std::vector<std::string> words = {"Pro", "Max", "Air", "Mini", "Plus", "Ultra", "Lite", "SE",
                                                 "Watch", "Paperwhite", "Libra", "Clara", "Oasis", "Studio"};
  return listed(words, w);
}

struct Token {
  std::string text;  // empty: punctuation or Han text, which break a name
  bool sentence_start = false;
  bool after_han = false;  // Han text right before it, with only spaces between
  char32_t han = 0;  // that Han character
  std::u32string han_before;  // the last few Han characters before it
  bool dotted = false;  // a full stop right after it ("Dr.")
};

std::vector<Token> latin_tokens(const std::u32string& s) {
  std::vector<Token> out;
  bool start = true;
  char32_t han = 0;
  std::u32string han_run;
  for (size_t i = 0; i < s.size();) {
    if (text::is_latin_letter(s[i]) || text::is_digit(s[i])) {
      size_t j = i;
      // Hyphens inside a model name ("WH-1000XM5", "X-T5") keep it whole.
      while (j < s.size() && (text::is_latin_letter(s[j]) || text::is_digit(s[j]) || s[j] == '\'' ||
                              (s[j] == '-' && j + 1 < s.size() && (text::is_latin_letter(s[j + 1]) || text::is_digit(s[j + 1])))))
        ++j;
      std::string t = encode(s.substr(i, j - i));
      if (t.size() > 2 && t.compare(t.size() - 2, 2, "'s") == 0) t.resize(t.size() - 2);
      out.push_back({t, start, han != 0, han, han != 0 ? han_run : U""});
      start = false;
      han = 0;
      i = j;
      continue;
    }
    if (text::is_cjk(s[i])) {
      if (!out.empty() && !out.back().text.empty()) out.push_back(Token{});  // names do not run across Han text
      if (han == 0) han_run.clear();
      han = s[i];
      han_run.push_back(s[i]);
      start = false;
    } else if (!text::is_space(s[i])) {
      han = 0;
    }
    if (s[i] == '.' && i > 0 && !out.empty() && !out.back().text.empty() && text::is_latin_letter(s[i - 1]))
      out.back().dotted = true;
    // "Dr. Li" goes on: a title's full stop ends no sentence.
    bool title_stop = s[i] == '.' && !out.empty() && out.back().dotted &&
                      (out.back().text == "Dr" || out.back().text == "Mr" || out.back().text == "Mrs" ||
                       out.back().text == "Ms" || out.back().text == "Prof");
    if (text::is_sentence_end(s[i]) || (s[i] == '.' && !title_stop)) start = true;
    if (!text::is_space(s[i]) && !text::is_sentence_end(s[i]) && s[i] != '.' && !text::is_cjk(s[i]))
      out.push_back(Token{});  // other punctuation breaks a name
    ++i;
  }
  return out;
}

bool capitalised(const std::string& w) {
  if (w.size() < 2 || !std::isupper(static_cast<unsigned char>(w[0]))) return false;
  return std::all_of(w.begin() + 1, w.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)) || c == '\''; });
}

bool has_digit_and_letter(const std::string& w) {
  return std::any_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
         std::any_of(w.begin(), w.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// "3pm", "20th", "5k", "30min": amounts and times, not things.
bool measure(const std::string& w) {
  size_t n = 0;
  while (n < w.size() && std::isdigit(static_cast<unsigned char>(w[n]))) ++n;
  if (n == 0) return false;
  static const std::vector<std::string> units = {"am", "pm", "st", "nd", "rd", "th", "k", "km", "kg", "m", "min",
                                                 "mins", "h", "hr", "hrs", "s", "x", "g", "gb", "mb", "tb", "ml",
                                                 "cm", "mm", "d", "w", "yo", "f", "c"};
  return listed(units, text::lower(w.substr(n)));
}

bool is_cue(const std::string& w) {
  static const std::vector<std::string> cues = {"with", "ask", "tell", "call", "email", "meet", "met", "ping",
                                                "and", "from", "to", "for", "text", "thank", "see", "by"};
  return listed(cues, text::lower(w));
}

// Han characters right before a name that make it a person: 跟 Tom, 给 Lisa.
constexpr std::u32string_view kHanPersonCues = U"跟和与给问找约叫诉让同帮请陪见等催知";

bool is_purchase(const std::string& w) {
  static const std::vector<std::string> cues = {"buy", "bought", "order", "ordered", "get", "new", "try",
                                                "compare", "switching", "switch", "upgrade", "vs", "between"};
  return listed(cues, text::lower(w));
}

// "读完了 …", "看完 …", "在读 …": what follows is the title of a work.
bool han_reading(const std::u32string& before) {
  for (std::u32string_view cue : {U"读完了", U"读完", U"看完了", U"看完", U"在读", U"在看", U"读了", U"看了"})
    if (before.size() >= cue.size() && std::u32string_view(before).substr(before.size() - cue.size()) == cue) return true;
  return false;
}

bool is_reading(const std::string& w) {
  static const std::vector<std::string> cues = {"reading", "read", "finished", "book", "novel", "recommended",
                                                "rereading", "watched", "watching", "started"};
  return listed(cues, text::lower(w));
}

void latin_people_and_items(const std::u32string& s, Collector& out) {
  auto toks = latin_tokens(s);
  bool comparing = false;  // a purchase or comparison cue earlier in the sentence
  for (size_t i = 0; i < toks.size(); ++i) {
    const auto& t = toks[i];
    if (t.sentence_start) comparing = false;
    if (t.text.empty()) continue;
    if (is_purchase(t.text)) {
      comparing = true;
      continue;
    }
    if (is_reading(t.text)) continue;
    auto next_is = [&](auto pred) { return i + 1 < toks.size() && !toks[i + 1].text.empty() && pred(toks[i + 1].text); };
    auto digits = [](const std::string& w) {
      return std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    auto model_word = [&](const std::string& w) {
      return digits(w) || (has_digit_and_letter(w) && !measure(w)) || model_suffix(w);
    };
    // "Dr. Li", "Mr Wang".
    if ((t.text == "Dr" || t.text == "Mr" || t.text == "Mrs" || t.text == "Ms" || t.text == "Prof") &&
        next_is(capitalised)) {
      out.add("person", t.text + (t.dotted ? ". " : " ") + toks[++i].text);
      continue;
    }
    // Items: model names such as "A7C", "iPhone 15", "Sony A7C", "RTX 4090".
    bool camel = t.text.size() > 2 && std::islower(static_cast<unsigned char>(t.text[0])) &&
                 std::any_of(t.text.begin(), t.text.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
    bool all_caps_long = t.text.size() >= 3 && std::all_of(t.text.begin(), t.text.end(), [](char c) {
                         return std::isupper(static_cast<unsigned char>(c));
                       });
    // "Q3" and the like are periods, not things.
    bool short_code = t.text.size() <= 2;
    bool model = has_digit_and_letter(t.text) && !short_code && !measure(t.text);
    if (brand(t.text) || model || camel || all_caps_long) {
      std::string name = t.text;
      if (i > 0 && (capitalised(toks[i - 1].text) || brand(toks[i - 1].text)) && !common_capitalised(toks[i - 1].text) &&
          !place(toks[i - 1].text))
        name = toks[i - 1].text + " " + name;
      // "Garmin Forerunner", "Kindle Scribe": a brand's next capitalised word is its model.
      auto model_name = [&](const std::string& w) {
        bool caps = w.size() >= 2 && std::all_of(w.begin(), w.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
        return model_word(w) || (brand(t.text) && (caps || brand(w) || (capitalised(w) && !common_capitalised(w) && !place(w))));
      };
      while (next_is(model_name) && name.size() < 24) name += " " + toks[++i].text;
      if (all_caps_long && !model && !brand(t.text) && name.find(' ') == std::string::npos) continue;  // plain acronym
      out.add("item", name);
      continue;
    }
    if (t.text == "The" && t.after_han && han_reading(t.han_before) && next_is(capitalised)) {
      toks[i + 1].after_han = true;  // the title goes on after its article
      toks[i + 1].han_before = t.han_before;
      continue;
    }
    if (!capitalised(t.text) || common_capitalised(t.text) || place(t.text) || out.has(t.text)) continue;
    // "Finished reading Atomic Habits", "看完 Dune 2": the capitalised words after a reading cue are a title.
    bool reading = t.after_han && han_reading(t.han_before);
    for (size_t k = i >= 3 ? i - 3 : 0; k < i; ++k) reading = reading || is_reading(toks[k].text);
    if (reading) {
      std::string name = (i > 0 && toks[i - 1].text == "The") ? "The " + t.text : t.text;
      auto title_word = [](const std::string& w) {
        return capitalised(w) || w == "of" || w == "and" ||
               std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
      };
      while (i + 1 < toks.size() && !toks[i + 1].sentence_start && title_word(toks[i + 1].text) && name.size() < 40)
        name += " " + toks[++i].text;
      out.add("project", name);
      continue;
    }
    // A brand followed by its model: "Sony WH-1000XM5" is named at the model.
    if (next_is(model_word) || next_is(brand)) continue;
    bool cued = i > 0 && is_cue(toks[i - 1].text);
    // "buy a new Kindle", "switching from a Kobo Libra": a thing; "a gift for Emma" is still a person.
    if (comparing && !cued) {
      std::string name = t.text;
      if (next_is([](const std::string& w) { return capitalised(w) && !common_capitalised(w); })) name += " " + toks[++i].text;
      out.add("item", name);
      continue;
    }
    // Chinese has no capitals: a capitalised word in it is a name when a
    // person cue stands before it (跟 Tom), else a brand, shop, place or title.
    bool skip = t.after_han && kHanPersonCues.find(t.han) == std::u32string_view::npos;
    // Inside a run of capitalised words ("How to Do Great Work") it is a title.
    skip = skip || (i > 0 && !toks[i - 1].text.empty() && !toks[i - 1].sentence_start &&
                    std::isupper(static_cast<unsigned char>(toks[i - 1].text[0])));
    skip = skip || (t.sentence_start && !cued && !t.after_han);
    if (skip) {
      while (next_is(capitalised)) ++i;
      continue;
    }
    if (out.has(t.text)) continue;
    std::string name = t.text;
    if (i + 1 < toks.size() && capitalised(toks[i + 1].text) && !common_capitalised(toks[i + 1].text) &&
        !place(toks[i + 1].text))
      name += " " + toks[++i].text;
    out.add("person", name);
  }
}

// Things the user means to buy or compare: "想买个扫地机器人", "入手 Kindle".
void purchased_items(const std::vector<std::string>& words, Collector& out) {
  static const std::vector<std::string> cues = {"买", "入手", "选购", "换个", "换台", "看中", "种草", "下单"};
  static const std::vector<std::string> measure = {"个", "台", "一个", "一台", "了", "点", "只", "把", "双", "件", "款",
                                                   "部", "一", "一双", "一款", "一件", "一只", "一把", "一部", "一些", "些"};
  // Everyday shopping is no thing to keep track of; these words end an item.
  static const std::vector<std::string> groceries = {"菜", "牛奶", "鸡蛋", "水果", "面包", "肉", "米", "零食", "饮料",
                                                     "票", "单", "东西", "衣服", "日用品"};
  static const std::vector<std::string> enders = {"顺便", "然后", "还是", "和", "跟", "再", "等", "给", "送", "回来",
                                                  "好了", "好", "到", "完", "不到", "过"};
  for (size_t i = 0; i < words.size(); ++i) {
    if (std::find(cues.begin(), cues.end(), words[i]) == cues.end()) continue;
    size_t j = i + 1;
    while (j < words.size() && std::find(measure.begin(), measure.end(), words[j]) != measure.end()) ++j;
    std::string name;
    size_t n = 0;
    // At most two words, and a long word ends it: "扫地机器人，石头的" is the robot.
    for (; j < words.size() && n < 2 && text::length(name) < 3; ++j, ++n) {
      std::u32string w = decode(words[j]);
      bool cjk = !w.empty() && std::all_of(w.begin(), w.end(), text::is_cjk);
      if (!cjk || is_stopword(words[j]) || text::length(name) + w.size() > 8 ||
          std::find(enders.begin(), enders.end(), words[j]) != enders.end())
        break;
      if (n == 0 && std::find(groceries.begin(), groceries.end(), words[j]) != groceries.end()) break;
      name += words[j];
    }
    if (text::length(name) >= 2) out.add("item", name);
  }
}

void recurring_concepts(const std::vector<std::string>& words, Collector& out) {
  std::map<std::string, int> counts;
  for (const auto& w : words)
    if (is_content_word(w)) ++counts[w];
  int added = 0;
  for (const auto& w : keywords(words)) {
    if (counts[w] < 2 || added >= 3) break;
    if (out.has(w)) continue;
    out.add("concept", w);
    ++added;
  }
}

// Chinese names of the places people travel to most; the text is searched
// for each, as ICU splits some of them.
const std::vector<std::u32string>& chinese_places() {
  static const std::vector<std::u32string> names = {
      U"北京", U"上海", U"广州", U"深圳", U"杭州", U"成都", U"重庆", U"南京", U"武汉", U"西安", U"苏州", U"厦门",
      U"昆明", U"大理", U"丽江", U"云南", U"西藏", U"拉萨", U"新疆", U"青岛", U"三亚", U"海南", U"桂林", U"哈尔滨",
      U"长沙", U"天津", U"香港", U"澳门", U"台北", U"台湾", U"东京", U"京都", U"大阪", U"北海道", U"首尔", U"济州岛",
      U"新加坡", U"曼谷", U"清迈", U"巴厘岛", U"悉尼", U"伦敦", U"巴黎", U"纽约", U"西湖", U"黄山", U"泰山",
      U"日本", U"韩国", U"泰国", U"欧洲", U"美国", U"冰岛", U"内蒙古", U"敦煌", U"张家界", U"九寨沟"};
  return names;
}

}  // namespace

std::vector<std::string> places(const std::string& input) {
  std::u32string s = decode(input);
  std::vector<std::pair<size_t, std::string>> found;
  for (const auto& name : chinese_places())
    if (size_t at = s.find(name); at != std::u32string::npos) found.emplace_back(at, encode(name));
  // English places are capitalised words of the list; "Yellow Mountain" is one.
  auto toks = latin_tokens(s);
  for (size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].text.empty() || !place(toks[i].text)) continue;
    std::string name = toks[i].text;
    while (i + 1 < toks.size() && !toks[i + 1].text.empty() && place(toks[i + 1].text)) name += " " + toks[++i].text;
    // Words such as "Park" and "Station" are places only after a name.
    if (name.find(' ') == std::string::npos &&
        (name == "Mountain" || name == "River" || name == "Lake" || name == "Street" || name == "Road" ||
         name == "Park" || name == "Airport" || name == "Station" || name == "Yellow"))
      continue;
    found.emplace_back(s.size() + i, name);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [_, name] : found)
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  return out;
}

std::vector<EntityMention> entities(const std::string& input, const std::vector<std::string>& words) {
  std::u32string s = decode(input);
  Collector out;
  chinese_people(s, out);
  quoted_projects(s, out);
  named_projects(words, s, out);
  latin_people_and_items(s, out);
  purchased_items(words, out);
  recurring_concepts(words, out);
  auto list = out.take();
  if (list.size() > 8) list.resize(8);
  return list;
}

}  // namespace qlet::organise::rules
