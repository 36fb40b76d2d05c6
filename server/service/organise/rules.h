// The individual rules behind analyse(); each is a pure function of the text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "service/civil.h"
#include "service/organise/engine.h"

namespace qlet::organise::rules {

struct Classified {
  std::string category;  // empty when no rule scored
  std::string raw;       // strongest keyword, for the unsettled case
  std::vector<std::string> matched;  // keywords that scored, strongest first
};
Classified classify(const std::string& lowered, const std::vector<std::string>& words,
                    const std::map<std::string, std::string>& learned);

bool is_stopword(const std::string& word);
// A keyword that points at a category without naming a topic ("想法", "maybe").
bool is_cue_word(const std::string& word);
// "flights" → "flight", "stories" → "story"; other words as they are.
std::string singular(const std::string& word);
// A keyword some built-in category rule already scores.
bool is_rule_keyword(const std::string& word);
bool is_content_word(const std::string& word);
// A content word that reads as a topic, not as a verb or a modifier.
bool topic_word(const std::string& word);
// Content words ranked by frequency, then by first appearance.
std::vector<std::string> keywords(const std::vector<std::string>& words);
// "#标签" and "#tag" (also the closed "#话题#" form), in order, without "#".
std::vector<std::string> hashtags(const std::string& text);

// English words for feelings ("tired", "upset"): they name the category, and a
// tag only when nothing else is named.
bool is_feeling_word(const std::string& word);
// A common English verb in its base, -s, -ed or irregular past form.
bool is_verb(const std::string& word);
// Topic phrases beyond the keyword lists, in the order found: English words
// inside Chinese text, English nouns after a determiner, acronyms, Chinese
// nouns after 的/把/measure words.
std::vector<std::string> noun_phrases(const std::string& text, const std::vector<std::string>& words);
// "bill" in "the electricity bill is due" → "electricity bill"; the keyword
// itself when no noun or period adjective stands right before it.
std::string compound_over(const std::string& keyword, const std::string& text);
// Places the text names ("Lisbon", "厦门"), in the order found.
std::vector<std::string> places(const std::string& text);

std::vector<EntityMention> entities(const std::string& text, const std::vector<std::string>& words);
std::vector<Reminder> reminders(const std::string& text, const civil::LocalMoment& now);
Mood mood(const std::string& text);

// Tidied text in the stored notation; first-line title; one-line summary.
std::string tidy(const std::string& text);
std::string title_of(const std::string& text);
// A word people put before a colon to say what kind of note follows
// ("想法", "Idea", "Todo") or a category name.
bool is_label(const std::string& word);
std::string summary_of(const std::string& text);
// The text as one plain line: notation marks dropped, breaks folded.
std::string plain_line(const std::string& text);

}  // namespace qlet::organise::rules
