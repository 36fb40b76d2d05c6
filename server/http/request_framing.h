// Finds where one HTTP/1.1 request ends in the bytes received so far, and
// refuses heads and bodies beyond the limits before they are read whole. Fed
// the growing buffer of one connection; reset for the next request.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qlet::http {

struct FramingLimits {
  size_t max_head_bytes;   // request line and header lines
  size_t max_header_count;
  size_t max_body_bytes;
};

struct Framed {
  enum class Kind { need_more, complete, refused };
  Kind kind = Kind::need_more;
  size_t length = 0;         // complete: the request's bytes, head and body
  bool head_done = false;    // the head has arrived (the body may not have)
  bool wants_continue = false;  // "Expect: 100-continue" and the body is still to come
  int status = 0;            // refused: the answer's status
  const char* error = "";    // refused: the answer's error text
};

class RequestFramer {
 public:
  explicit RequestFramer(FramingLimits limits) : limits_(limits) {}

  // Looks at the start of `buffer` (all bytes of this request received so
  // far); cheap to call again as it grows.
  Framed feed(std::string_view buffer);
  void reset() { *this = RequestFramer(limits_); }

  // The head as the handler should see it: without the Expect line, which
  // this front end has already answered.
  std::string request_bytes(std::string_view buffer, size_t length) const;

 private:
  Framed refuse(int status, const char* error);
  Framed parse_head(std::string_view head);
  Framed walk_chunks(std::string_view buffer);

  FramingLimits limits_;
  Framed state_;
  size_t scanned_ = 0;      // where the search for the head's end resumes
  size_t head_length_ = 0;  // including the blank line
  bool chunked_ = false;
  size_t body_length_ = 0;  // with Content-Length
  size_t chunk_pos_ = 0;    // chunked: where the next chunk's size line starts
  size_t chunk_data_ = 0;   // chunked: payload bytes so far
  size_t expect_at_ = 0, expect_len_ = 0;  // the Expect line inside the head
};

}  // namespace qlet::http
