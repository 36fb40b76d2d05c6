#include "http/request_framing.h"

#include <algorithm>
#include <cctype>

namespace qlet::http {
namespace {

constexpr std::string_view kCrlf = "\r\n";
constexpr size_t kMaxChunkLine = 1024;  // a size with its extensions

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Digits in `base` only (no sign, no spaces), at most `max_digits` of them.
bool parse_number(std::string_view s, unsigned base, size_t max_digits, size_t& out) {
  if (s.empty() || s.size() > max_digits) return false;
  out = 0;
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
    const unsigned v = std::isdigit(u) ? u - '0' : (u >= 'a' && u <= 'f') ? u - 'a' + 10 : base;
    if (v >= base) return false;
    out = out * base + v;
  }
  return true;
}

// Field values may hold no NUL, lone CR or LF, or other control character but a
// tab: the parser behind this front end reads such bytes differently (a value
// cut at a NUL, a bare LF ending a line), so a request could mean one thing
// here and another there.
bool has_stray_control(std::string_view head) {
  for (size_t i = 0; i < head.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(head[i]);
    if (c == '\r') {
      if (i + 1 == head.size() || head[i + 1] != '\n') return true;
      ++i;
    } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
      return true;
    }
  }
  return false;
}

}  // namespace

Framed RequestFramer::refuse(int status, const char* error) {
  state_.kind = Framed::Kind::refused;
  state_.status = status;
  state_.error = error;
  return state_;
}

Framed RequestFramer::feed(std::string_view buffer) {
  if (state_.kind != Framed::Kind::need_more) return state_;
  if (!state_.head_done) {
    const size_t end = buffer.find("\r\n\r\n", scanned_ > 3 ? scanned_ - 3 : 0);
    if (end == std::string_view::npos) {
      scanned_ = buffer.size();
      if (buffer.size() > limits_.max_head_bytes) return refuse(431, "请求头太大");
      return state_;
    }
    head_length_ = end + 4;
    if (head_length_ > limits_.max_head_bytes) return refuse(431, "请求头太大");
    state_.head_done = true;
    if (parse_head(buffer.substr(0, head_length_)).kind == Framed::Kind::refused) return state_;
    chunk_pos_ = head_length_;
  }
  if (chunked_) return walk_chunks(buffer);
  if (buffer.size() >= head_length_ + body_length_) {
    state_.kind = Framed::Kind::complete;
    state_.length = head_length_ + body_length_;
    state_.wants_continue = false;
  }
  return state_;
}

Framed RequestFramer::parse_head(std::string_view head) {
  size_t count = 0;
  bool has_length = false, bad = false, unsupported = false, encoded = false;
  for (size_t pos = head.find(kCrlf) + 2; pos + 2 < head.size();) {  // past the request line
    const size_t eol = head.find(kCrlf, pos);
    const std::string_view line = head.substr(pos, eol - pos);
    ++count;
    if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      const std::string_view name = line.substr(0, colon);
      const std::string_view value = trim(line.substr(colon + 1));
      if (iequals(name, "Content-Length")) {
        size_t n = 0;
        if (!parse_number(value, 10, 18, n) || (has_length && n != body_length_)) bad = true;
        has_length = true;
        body_length_ = n;
      } else if (iequals(name, "Transfer-Encoding")) {
        (iequals(value, "chunked") ? chunked_ : unsupported) = true;
      } else if (iequals(name, "Content-Encoding")) {
        encoded = encoded || (!value.empty() && !iequals(value, "identity"));
      } else if (iequals(name, "Expect") && iequals(value, "100-continue")) {
        expect_at_ = pos;
        expect_len_ = eol + 2 - pos;
      }
    }
    pos = eol + 2;
  }
  if (count > limits_.max_header_count) return refuse(431, "请求头太大");
  if (has_stray_control(head)) return refuse(400, "请求格式不对");
  // A compressed body is never read: it could inflate far past the limit.
  if (encoded) return refuse(415, "不支持压缩的请求内容");
  if (unsupported) return refuse(501, "不支持这种请求传输方式");
  // Both framings at once is how requests are smuggled past a front end.
  if (bad || (chunked_ && has_length)) return refuse(400, "请求格式不对");
  if (body_length_ > limits_.max_body_bytes) return refuse(413, "请求内容太大");
  state_.wants_continue = expect_len_ > 0 && (chunked_ || body_length_ > 0);
  return state_;
}

Framed RequestFramer::walk_chunks(std::string_view buffer) {
  for (;;) {
    const size_t eol = buffer.find(kCrlf, chunk_pos_);
    if (eol == std::string_view::npos) {
      if (buffer.size() - chunk_pos_ > kMaxChunkLine) return refuse(400, "请求格式不对");
      return state_;
    }
    const std::string_view line = buffer.substr(chunk_pos_, eol - chunk_pos_);
    size_t size = 0;
    if (line.size() > kMaxChunkLine || !parse_number(trim(line.substr(0, line.find(';'))), 16, 15, size))
      return refuse(400, "请求格式不对");
    const size_t data = eol + 2;
    if (size == 0) {
      // Trailer lines, then a blank line.
      const size_t end = buffer.compare(data, 2, kCrlf) == 0 ? data - 2 : buffer.find("\r\n\r\n", data);
      if (end == std::string_view::npos) {
        if (buffer.size() - data > limits_.max_head_bytes) return refuse(431, "请求头太大");
        return state_;
      }
      state_.kind = Framed::Kind::complete;
      state_.length = end + 4;
      state_.wants_continue = false;
      return state_;
    }
    if (size > limits_.max_body_bytes - chunk_data_) return refuse(413, "请求内容太大");
    if (buffer.size() < data + size + 2) return state_;
    if (buffer.compare(data + size, 2, kCrlf) != 0) return refuse(400, "请求格式不对");
    chunk_data_ += size;
    chunk_pos_ = data + size + 2;
  }
}

std::string RequestFramer::request_bytes(std::string_view buffer, size_t length) const {
  std::string out(buffer.substr(0, length));
  if (expect_len_) out.erase(expect_at_, expect_len_);
  return out;
}

}  // namespace qlet::http
