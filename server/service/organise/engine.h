// The organising engine's pure analysis: everything the service derives from
// one fragment's text, with no storage and no clock of its own.
//
// The engine is rule based ("rule-engine-v1"): keyword rules for categories,
// ICU word segmentation for Chinese, pattern rules for entities and dates, and
// a small sentiment lexicon. Callers pass what they know about the user (tags
// already in use, corrections learnt earlier, the capture moment) in
// `UserContext`; nothing here reads a database.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qlet::organise {

inline constexpr const char* kModelVersion = "rule-engine-v1";
inline constexpr const char* kPromptVersion = "rules-2026.12";

// Kinds use the wire names of an Entity's `type`.
struct EntityMention {
  std::string kind;  // "person", "project", "item" or "concept"
  std::string name;
  bool operator==(const EntityMention&) const = default;
};

// A date expression found in the text, resolved against the capture moment.
struct Reminder {
  std::string at;          // due date, YYYY-MM-DD (local to the capture)
  std::string time;        // HH:MM when the text names a time of day, else empty
  std::string confidence;  // "high", "medium" or "low"
  std::string what;        // the clause the date belongs to, trimmed
  bool operator==(const Reminder&) const = default;
};

// Valence and arousal in 0..1; confidence grows with the number of lexicon hits.
struct Mood {
  double v = 0.5;
  double a = 0.5;
  double confidence = 0;
  int hits = 0;  // lexicon words found; weights the weekly mean
};

struct Analysis {
  std::string category;      // topic name; empty when no rule settled it
  std::string category_raw;  // the strongest keyword when no category was chosen
  std::vector<std::string> tags;
  std::vector<EntityMention> entities;
  std::string title;
  std::string summary;
  std::string formatted;    // tidied text in the stored-text notation
  std::string context_desc;
  std::vector<Reminder> reminders;
  Mood mood;
  std::vector<std::string> keywords;  // content words, most significant first
};

// The second, slower reading of a fragment.
struct DeepReading {
  std::string title;
  std::string nature;  // short label: "待办", "想法", "记录", "情绪", "问题", "摘录"
  std::string style;   // "幽默", "原味" or "温和"
  bool memo_suppressed = false;
};

struct UserContext {
  std::string captured_at;       // ISO 8601; date expressions are relative to it
  int utc_offset_minutes = 480;  // used when captured_at carries no offset of its own
  std::string source_app;
  std::vector<std::string> known_tags;  // the user's tags, reused when a keyword matches
  // Words the user's corrections tied to a category: word → category.
  std::map<std::string, std::string> learned_categories;
};

// Every category the rules can produce, in a stable order.
const std::vector<std::string>& categories();

Analysis analyse(const std::string& text, const UserContext& ctx);
DeepReading deep_read(const std::string& text, const Analysis& analysis);

// Word segmentation (ICU dictionary breaking for Chinese); words only, no
// punctuation or spaces, Latin words lower-cased.
std::vector<std::string> words(const std::string& text);

// Near-duplicate score in 0..1 over character bigrams of the normalised texts.
double similarity(const std::string& a, const std::string& b);
// A text made ready for many comparisons: normalised once, its bigrams sorted.
struct Shingles {
  std::u32string text;
  std::vector<uint64_t> bigrams;
};
Shingles shingles(const std::string& text);
// The same score as similarity() on the two texts.
double similarity(const Shingles& a, const Shingles& b);
inline constexpr double kDuplicateThreshold = 0.82;

}  // namespace qlet::organise
