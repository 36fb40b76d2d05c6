#include "log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/xdg.h"

namespace qlet {

namespace {

bool is_leap(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::string utc_timestamp(long long seconds) {
  if (seconds < 0) seconds = 0;
  long long days = seconds / 86400;
  long long in_day = seconds % 86400;

  long long year = 1970;
  for (;;) {
    long long length = is_leap(year) ? 366 : 365;
    if (days < length) break;
    days -= length;
    ++year;
  }
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  for (; month < 11; ++month) {
    long long length = kMonthDays[month] + (month == 1 && is_leap(year) ? 1 : 0);
    if (days < length) break;
    days -= length;
  }

  char text[64];  // room for every value the fields can hold, not only the real ones
  std::snprintf(text, sizeof text, "%04lld-%02d-%02lld %02lld:%02lld:%02lld", year, month + 1, days + 1,
                in_day / 3600, in_day / 60 % 60, in_day % 60);
  return text;
}

std::optional<std::filesystem::path> log_file() {
  auto state = platform::xdg_base_dir("XDG_STATE_HOME", ".local/state");
  if (!state) return std::nullopt;
  return *state / platform::kAppIdentifier / "quillet-app.log";
}

void prepare_log_dir() {
  auto file = log_file();
  if (!file) return;
  std::error_code ignored;
  std::filesystem::create_directories(file->parent_path(), ignored);
}

void app_log(std::string_view message) {
  auto file = log_file();
  if (!file) return;
  // Opened per line and never buffered, so every line is on disk at once and
  // a crash loses nothing already logged.
  int fd = ::open(file->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  std::string line = "[" + utc_timestamp(static_cast<long long>(std::time(nullptr))) + "] ";
  line.append(message);
  line.push_back('\n');
  // One write per line keeps concurrent lines from interleaving mid-line.
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace qlet
