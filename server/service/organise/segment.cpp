// Word segmentation. ICU's word BreakIterator uses its dictionary for Han
// text, which is good enough for keyword rules and recurrence counts.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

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

}  // namespace

std::vector<std::string> words(const std::string& input) {
  std::vector<std::string> out;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(input);
  auto it = new_word_iterator();
  if (!it) return out;
  it->setText(u);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    // Rule status 0 marks spaces and punctuation.
    if (it->getRuleStatus() == UBRK_WORD_NONE) continue;
    std::string w;
    u.tempSubStringBetween(start, end).toUTF8String(w);
    out.push_back(text::lower(w));
  }
  return out;
}

}  // namespace qlet::organise
