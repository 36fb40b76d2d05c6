// Realistic notes for the benchmarks: what the organising engine sees from
// a typical user, in Chinese and English, with dates, people and moods, and
// capture times to spread them over.
#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace qlet::bench {

inline const std::vector<std::string> kSampleNotes = {
    "明天下午3点和老王开会讨论需求，记得带上周报 #周会",
    "读到《人类简史》里一段话：想象力让人类合作。很有意思",
    "今天跑步5公里，最近睡眠好多了，心情不错",
    "想买个降噪耳机，预算两千，Sony 和 Bose 对比一下",
    "报销的发票周五前交给财务，别忘了打车票",
    "有个点子：如果能把番茄钟和日历打通就好了",
    "Call Sarah tomorrow at 3pm about Project Apollo",
    "周末去超市买菜，顺便取快递，下周一交房租",
    "好累，压力好大，又失眠了。希望这周快点过去",
    "「凤凰」项目下周上线，和张经理对一下排期",
};

// The n-th note of a stream: the samples in turn, each made unique.
inline std::string sampleNote(int n) {
  return kSampleNotes[static_cast<size_t>(n) % kSampleNotes.size()] + " · " + std::to_string(n);
}

// A capture time `days` and `seconds` before now, as the clients send it (UTC).
inline std::string isoDaysAgo(int days, int seconds) {
  auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::hours(24 * days) -
                                                std::chrono::seconds(seconds));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
  return buf;
}

}  // namespace qlet::bench
