// Noun phrases: the topics a note names that no keyword list holds. English
// nouns come after a determiner ("the phone bill", "my umbrella") or as a
// compound over a known keyword ("electricity bill"); English words inside
// Chinese text are nearly always the nouns people switch language for
// ("周报里写上这周的 progress"); acronyms name subjects (AWS, LLM); a Chinese
// noun follows 的, 把 or a measure word ("一家面馆", "楼下的桂花").
#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "service/organise/rules.h"
#include "service/organise/text.h"

namespace qlet::organise::rules {

namespace {

using text::decode;
using text::encode;

bool is_determiner(const std::string& w) {
  static const std::unordered_set<std::string> dets = {"the", "a", "an", "my", "our", "your", "his", "her",
                                                       "their", "this", "that", "these", "those", "some", "its"};
  return dets.count(w) > 0;
}

// Time adjectives that make a compound with their noun ("weekly report").
bool is_period_adjective(const std::string& w) {
  static const std::unordered_set<std::string> periods = {"daily", "weekly", "monthly", "quarterly", "yearly",
                                                          "annual"};
  return periods.count(w) > 0;
}

// "I", "OK" and times of day are capitals, not subjects.
bool is_acronym(const std::string& w) {
  static const std::unordered_set<std::string> common = {"I", "OK", "AM", "PM", "TODO", "FYI", "ASAP", "TV",
                                                         "ID", "DIY", "BTW", "LOL", "OMG", "RIP", "VS", "AKA"};
  if (w.size() < 2 || w.size() > 5 || common.count(w)) return false;
  return std::all_of(w.begin(), w.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
}

struct Word {
  std::string text;     // as written
  std::string lowered;
  bool capital = false;  // starts with a capital letter
  bool start = false;    // opens a sentence, where a capital says nothing
  bool han_before = false;  // Han text or its punctuation right before it
  bool han_after = false;
  bool joined = false;  // only spaces between it and the word before
};

// Latin words with what stands around them; anything but spaces between two
// words breaks a phrase.
std::vector<Word> latin_words(const std::u32string& s) {
  std::vector<Word> out;
  bool han = false, gap_clean = false, sentence = true;
  for (size_t i = 0; i < s.size();) {
    if (text::is_latin_letter(s[i]) || text::is_digit(s[i])) {
      size_t j = i;
      while (j < s.size() && (text::is_latin_letter(s[j]) || text::is_digit(s[j]) || s[j] == '\'' ||
                              (s[j] == '-' && j + 1 < s.size() && text::is_latin_letter(s[j + 1]))))
        ++j;
      Word w;
      w.text = encode(s.substr(i, j - i));
      if (w.text.size() > 2 && w.text.compare(w.text.size() - 2, 2, "'s") == 0) w.text.resize(w.text.size() - 2);
      w.lowered = text::lower(w.text);
      w.capital = std::isupper(static_cast<unsigned char>(w.text[0])) != 0;
      w.han_before = han;
      w.start = sentence;
      w.joined = gap_clean && !out.empty();
      out.push_back(std::move(w));
      han = false;
      gap_clean = true;
      sentence = false;
      i = j;
      continue;
    }
    if (text::is_cjk(s[i])) {
      if (!out.empty() && gap_clean) out.back().han_after = true;
      han = true;
      gap_clean = false;
    } else if (!text::is_space(s[i])) {
      if (text::is_sentence_end(s[i]) || s[i] == '.' || s[i] == ':' || s[i] == U'：') sentence = true;
      if (s[i] > 0x2000 && !out.empty() && gap_clean) out.back().han_after = true;  // "offer，" in Chinese text
      han = han || s[i] > 0x2000;
      gap_clean = false;
    }
    ++i;
  }
  return out;
}

// A word that can stand in a noun phrase: a topic word in lower case.
bool nominal(const Word& w) {
  return (!w.capital || w.start) && topic_word(w.lowered) && !is_feeling_word(w.lowered) &&
         std::none_of(w.lowered.begin(), w.lowered.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

void add(std::vector<std::string>& out, std::string phrase) {
  if (!phrase.empty() && std::find(out.begin(), out.end(), phrase) == out.end()) out.push_back(std::move(phrase));
}

// "at the station", "near the old town": where something happened, not what
// the note is about.
bool is_locative(const std::string& w) {
  static const std::unordered_set<std::string> preps = {"at", "in", "near", "inside", "outside", "around",
                                                        "along", "across", "behind", "beside"};
  return preps.count(w) > 0;
}

// "the kitchen light bulb" → "light bulb": the head noun and at most one
// noun or period adjective before it.
void after_determiners(const std::vector<Word>& ws, std::vector<std::string>& out) {
  for (size_t i = 0; i < ws.size(); ++i) {
    if (!is_determiner(ws[i].lowered) || (i > 0 && ws[i].joined && is_locative(ws[i - 1].lowered))) continue;
    // Adjectives before the nouns are skipped ("the late coffee"); the
    // first word that is neither ends the phrase.
    std::vector<size_t> run;
    for (size_t j = i + 1; j < ws.size() && ws[j].joined && run.size() < 4; ++j) {
      const Word& w = ws[j];
      // After the first noun a verb form ends it: "the build keeps failing".
      if ((nominal(w) && (run.empty() || !is_verb(w.lowered))) || is_period_adjective(w.lowered)) run.push_back(j);
      else if (!run.empty() || is_stopword(w.lowered) || w.capital) break;
    }
    if (run.empty()) continue;
    size_t head = run.back();
    if (is_period_adjective(ws[head].lowered)) continue;
    bool compound = run.size() >= 2 && run[run.size() - 2] + 1 == head;
    add(out, compound ? ws[head - 1].lowered + " " + ws[head].lowered : ws[head].lowered);
    i = head;
  }
}

// Lower-case English runs inside Chinese text: "周末把 side project 的 landing page 做完".
void switched_runs(const std::vector<Word>& ws, std::vector<std::string>& out) {
  for (size_t i = 0; i < ws.size(); ++i) {
    if (!ws[i].han_before) continue;
    size_t j = i;
    while (j + 1 < ws.size() && ws[j + 1].joined && !ws[j].han_after && j + 1 - i < 3) ++j;
    // An English sentence, not a word in a Chinese one, unless the note ends with it.
    if (!ws[j].han_after && j + 1 < ws.size()) continue;
    std::string phrase;
    for (size_t k = i; k <= j; ++k) {
      const Word& w = ws[k];
      bool keep = !w.capital && !is_stopword(w.lowered) && !is_cue_word(w.lowered) && !is_feeling_word(w.lowered) &&
                  !is_verb(w.lowered) && w.lowered.size() >= 3 &&
                  std::none_of(w.lowered.begin(), w.lowered.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
      if (!keep) {
        if (!phrase.empty()) add(out, phrase);
        phrase.clear();
        continue;
      }
      phrase += (phrase.empty() ? "" : " ") + w.lowered;
    }
    add(out, phrase);
    i = j;
  }
}

// Words after which a Chinese noun follows: 的, 把 and measure words.
bool introduces_noun(const std::string& w) {
  static const std::unordered_set<std::string> cues = {"的", "把", "个", "只", "家", "本", "篇", "件", "台", "部", "条",
                                                       "一个", "一只", "一家", "一本", "一篇", "一件", "一台", "一部",
                                                       "一条", "一场", "一期", "一款", "一首"};
  return cues.count(w) > 0;
}

void chinese_nouns(const std::vector<std::string>& words, std::vector<std::string>& out) {
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (!introduces_noun(words[i])) continue;
    const std::string& w = words[i + 1];
    std::u32string cps = decode(w);
    if (cps.size() < 2 || !std::all_of(cps.begin(), cps.end(), text::is_cjk) || !is_content_word(w) || is_cue_word(w))
      continue;
    add(out, w);
  }
}

}  // namespace

bool is_feeling_word(const std::string& w) {
  static const std::unordered_set<std::string> feelings = {
      "tired",   "upset",  "anxious", "happy",    "sad",       "annoyed",  "angry",   "frustrated",
      "stressed", "lonely", "excited", "grateful", "exhausted", "worried",  "calm",    "nervous",
      "glad",    "proud",  "bored",   "scared",   "afraid",    "relieved", "furious", "depressed"};
  return feelings.count(w) > 0;
}

bool is_verb(const std::string& w) {
  // Base forms of common verbs; their -s, -es, -ed and -d forms count too.
  static const std::unordered_set<std::string> verbs = {
      "add",   "ask",    "book",   "bring",  "buy",    "call",   "cancel", "change", "check",  "clean", "close",
      "come",  "cook",   "cut",    "do",     "finish", "fix",    "fly",    "follow", "forget", "get",   "give",
      "go",    "help",   "keep",   "leave",  "let",    "look",   "lose",   "make",   "meet",   "move",  "need",
      "open",  "order",  "pay",    "pick",   "play",   "push",   "put",    "read",   "remind", "renew", "send",
      "set",   "ship",   "show",   "sign",   "start",  "stop",   "take",   "talk",   "tell",   "try",   "turn",
      "update", "use",   "visit",  "wait",   "want",   "watch",  "write",  "prepare", "submit"};
  static const std::unordered_set<std::string> irregular = {
      "went", "gone", "got", "made", "took", "gave", "kept", "left", "lost", "met", "paid", "put", "said", "sent",
      "told", "thought", "bought", "brought", "came", "did", "done", "forgot", "wrote", "written", "ran", "felt"};
  if (verbs.count(w) || irregular.count(w)) return true;
  for (const char* suffix : {"s", "es", "ed", "d"}) {
    std::string_view s(suffix);
    if (w.size() > s.size() + 2 && w.compare(w.size() - s.size(), s.size(), s) == 0 &&
        verbs.count(w.substr(0, w.size() - s.size())))
      return true;
  }
  return false;
}

std::vector<std::string> noun_phrases(const std::string& input, const std::vector<std::string>& words) {
  std::u32string s = decode(input);
  auto ws = latin_words(s);
  std::vector<std::string> out;
  switched_runs(ws, out);
  after_determiners(ws, out);
  for (const auto& w : ws)
    if (is_acronym(w.text)) add(out, w.text);
  chinese_nouns(words, out);
  return out;
}

std::string compound_over(const std::string& keyword, const std::string& input) {
  if (keyword.empty() || static_cast<unsigned char>(keyword[0]) >= 0x80 || keyword.find(' ') != std::string::npos)
    return keyword;
  auto ws = latin_words(decode(input));
  for (size_t i = 1; i < ws.size(); ++i) {
    if (ws[i].lowered != keyword || !ws[i].joined) continue;
    const Word& before = ws[i - 1];
    if ((nominal(before) && !is_rule_keyword(before.lowered)) || is_period_adjective(before.lowered))
      return before.lowered + " " + keyword;
  }
  return keyword;
}

}  // namespace qlet::organise::rules
