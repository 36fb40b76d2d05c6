// How well the organising rules read a labelled set of short notes: category
// accuracy, precision and recall of tags, entities and reminders, per
// language. Every note is read as if captured on Wednesday 16 December 2026,
// 10:00 in Beijing, the moment its reminder labels are resolved against.
//
//   eval_bench EVAL_DIR [--misses]
//
// EVAL_DIR holds zh.jsonl, en.jsonl and mixed.jsonl; --misses lists every
// note where a field disagrees with its label.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "service/organise/engine.h"
#include "service/organise/text.h"

using nlohmann::json;
namespace org = qlet::organise;

namespace {

constexpr const char* kCapturedAt = "2026-12-16T02:00:00.000Z";

struct Counts {
  int tp = 0, predicted = 0, gold = 0;
  void add(const std::set<std::string>& pred, const std::set<std::string>& want) {
    predicted += int(pred.size());
    gold += int(want.size());
    for (const auto& p : pred) tp += int(want.count(p));
  }
  double precision() const { return predicted ? double(tp) / predicted : 1; }
  double recall() const { return gold ? double(tp) / gold : 1; }
  double f1() const {
    double p = precision(), r = recall();
    return p + r > 0 ? 2 * p * r / (p + r) : 0;
  }
};

struct Figures {
  int notes = 0;
  int category_right = 0;
  Counts category;  // a category given counts as predicted; "" abstains
  Counts tags, entities, entity_names;
  int with_reminder = 0, date_right = 0, time_right = 0, false_reminders = 0;
  Counts reminders;  // a note's first reminder date against its label
};

std::string key(const std::string& s) { return org::text::lower(org::text::trim(s)); }

std::set<std::string> keys(const std::vector<std::string>& v) {
  std::set<std::string> out;
  for (const auto& s : v) out.insert(key(s));
  return out;
}

std::string joined(const std::set<std::string>& s) {
  std::string out;
  for (const auto& x : s) out += (out.empty() ? "" : ", ") + x;
  return out;
}

void score(const json& note, Figures& f, bool misses, const char* lang) {
  org::UserContext ctx;
  ctx.captured_at = kCapturedAt;
  const std::string text = note.at("text");
  org::Analysis a = org::analyse(text, ctx);
  ++f.notes;
  std::vector<std::string> miss;

  const std::string want_cat = note.at("cat");
  if (a.category == want_cat) ++f.category_right;
  else miss.push_back("category " + a.category + " ≠ " + want_cat);
  f.category.add(a.category.empty() ? std::set<std::string>{} : std::set<std::string>{a.category},
                 want_cat.empty() ? std::set<std::string>{} : std::set<std::string>{want_cat});

  auto pred_tags = keys(a.tags);
  auto want_tags = keys(note.at("tags").get<std::vector<std::string>>());
  f.tags.add(pred_tags, want_tags);
  if (pred_tags != want_tags) miss.push_back("tags [" + joined(pred_tags) + "] ≠ [" + joined(want_tags) + "]");

  std::set<std::string> pred_ents, want_ents, pred_names, want_names;
  for (const auto& e : a.entities) {
    pred_ents.insert(e.kind + ":" + key(e.name));
    pred_names.insert(key(e.name));
  }
  for (const std::string e : note.at("ents")) {
    auto colon = e.find(':');
    want_ents.insert(e.substr(0, colon) + ":" + key(e.substr(colon + 1)));
    want_names.insert(key(e.substr(colon + 1)));
  }
  f.entities.add(pred_ents, want_ents);
  f.entity_names.add(pred_names, want_names);
  if (pred_ents != want_ents) miss.push_back("entities [" + joined(pred_ents) + "] ≠ [" + joined(want_ents) + "]");

  const std::string rem = note.at("rem");
  std::string want_date = rem.substr(0, std::min<size_t>(rem.size(), 10));
  std::string want_time = rem.size() > 11 ? rem.substr(11) : "";
  std::string got =
      a.reminders.empty() ? "" : a.reminders[0].at + (a.reminders[0].time.empty() ? "" : " " + a.reminders[0].time);
  f.reminders.add(a.reminders.empty() ? std::set<std::string>{} : std::set<std::string>{a.reminders[0].at},
                  rem.empty() ? std::set<std::string>{} : std::set<std::string>{want_date});
  if (!rem.empty()) {
    ++f.with_reminder;
    bool date = !a.reminders.empty() && a.reminders[0].at == want_date;
    f.date_right += int(date);
    f.time_right += int(date && a.reminders[0].time == want_time);
  } else if (!a.reminders.empty()) {
    ++f.false_reminders;
  }
  if (got != rem) miss.push_back("reminder " + (got.empty() ? "-" : got) + " ≠ " + (rem.empty() ? "-" : rem));

  if (misses && !miss.empty()) {
    std::printf("[%s] %s\n", lang, text.c_str());
    for (const auto& m : miss) std::printf("    %s\n", m.c_str());
  }
}

void print_row(const char* lang, const Figures& f) {
  auto pct = [](double x) { return 100 * x; };
  std::printf(
      "%-6s %5d | %5.1f %5.1f %5.1f | %5.2f %5.2f %5.2f | %5.2f %5.2f %5.2f %5.2f | %5.2f %5.2f %5.1f %5.1f %4d\n",
      lang, f.notes, pct(double(f.category_right) / f.notes), pct(f.category.precision()), pct(f.category.recall()),
      f.tags.precision(), f.tags.recall(), f.tags.f1(), f.entities.precision(), f.entities.recall(), f.entities.f1(),
      f.entity_names.f1(), f.reminders.precision(), f.reminders.recall(),
      f.with_reminder ? pct(double(f.date_right) / f.with_reminder) : 100.0,
      f.with_reminder ? pct(double(f.time_right) / f.with_reminder) : 100.0, f.false_reminders);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: eval_bench EVAL_DIR [--misses]\n");
    return 2;
  }
  std::string dir = argv[1];
  bool misses = argc > 2 && std::string(argv[2]) == "--misses";
  const char* langs[] = {"zh", "en", "mixed"};
  std::map<std::string, Figures> figures;
  Figures all;
  auto start = std::chrono::steady_clock::now();
  for (const char* lang : langs) {
    std::ifstream in(dir + "/" + lang + ".jsonl");
    if (!in) {
      std::fprintf(stderr, "cannot read %s/%s.jsonl\n", dir.c_str(), lang);
      return 1;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
      ++n;
      if (line.empty()) continue;
      json note;
      try {
        note = json::parse(line);
        score(note, figures[lang], misses, lang);
        score(note, all, false, lang);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s.jsonl line %d: %s\n", lang, n, e.what());
        return 1;
      }
    }
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-6s %5s | %-17s | %-17s | %-23s | %s\n", "", "", "category %", "tags", "entities", "reminders");
  std::printf("%-6s %5s | %5s %5s %5s | %5s %5s %5s | %5s %5s %5s %5s | %5s %5s %5s %5s %4s\n", "lang", "notes", "acc",
              "P", "R", "P", "R", "F1", "P", "R", "F1", "nameF", "P", "R", "date", "time", "fals");
  for (const char* lang : langs) print_row(lang, figures[lang]);
  print_row("all", all);
  std::printf("(%d notes read twice in %.0f ms)\n", all.notes, ms);
  return 0;
}
