// Where a request ends, fed as it arrives: whole, a byte at a time, or
// followed by the next one; and what is refused from the head alone.
#include "http/request_framing.h"

#include <gtest/gtest.h>

namespace qlet::http {
namespace {

constexpr FramingLimits kLimits{1024, 10, 4096};

// Feeds `bytes` one more byte at a time; returns the first answer that is no
// longer "need more", and the byte count it came at.
std::pair<Framed, size_t> trickle(RequestFramer& framer, const std::string& bytes) {
  for (size_t n = 1; n <= bytes.size(); ++n) {
    Framed f = framer.feed(std::string_view(bytes).substr(0, n));
    if (f.kind != Framed::Kind::need_more) return {f, n};
  }
  return {framer.feed(bytes), bytes.size()};
}

TEST(RequestFraming, CompleteRequestsEndWhereTheirBodyEnds) {
  const std::string next = "GET /next HTTP/1.1\r\n\r\n";
  struct Case {
    const char* name;
    std::string request;
  };
  const std::vector<Case> cases = {
      {"no body", "GET /a HTTP/1.1\r\nHost: x\r\n\r\n"},
      {"a length", "POST /a HTTP/1.1\r\ncontent-length: 5\r\n\r\nhello"},
      {"chunks", "POST /a HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\nA;ext=1\r\n0123456789\r\n0\r\n\r\n"},
      {"chunks and trailers", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\nX-Sum: 1\r\n\r\n"},
      {"a body holding a blank line", "POST /a HTTP/1.1\r\nContent-Length: 4\r\n\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    RequestFramer whole(kLimits);
    const Framed f = whole.feed(c.request + next);
    EXPECT_EQ(f.kind, Framed::Kind::complete) << c.name;
    EXPECT_EQ(f.length, c.request.size()) << c.name;

    RequestFramer bytewise(kLimits);
    auto [g, at] = trickle(bytewise, c.request + next);
    EXPECT_EQ(g.kind, Framed::Kind::complete) << c.name;
    EXPECT_EQ(at, c.request.size()) << c.name << ": complete only with its last byte";
    EXPECT_EQ(g.length, c.request.size()) << c.name;

    bytewise.reset();
    EXPECT_EQ(bytewise.feed(next).length, next.size()) << c.name << ": the next request starts afresh";
  }
}

TEST(RequestFraming, HeadsAndBodiesBeyondTheRulesAreRefusedFromTheHead) {
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  };
  std::string many = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 11; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
  const std::vector<Case> cases = {
      {"an endless head", "GET / HTTP/1.1\r\nX: " + std::string(1100, 'a'), 431},
      {"a long complete head", "GET / HTTP/1.1\r\nX: " + std::string(1100, 'a') + "\r\n\r\n", 431},
      {"too many headers", many + "\r\n", 431},
      {"a compressed body", "POST / HTTP/1.1\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\n", 415},
      {"an unknown coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501},
      {"a length and chunks", "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", 400},
      {"a signed length", "POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\n", 400},
      {"a length over the limit", "POST / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", 413},
      {"chunks over the limit", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1001\r\n", 413},
      {"a chunk size that is no number", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"a NUL in a value", std::string("GET / HTTP/1.1\r\nAuthorization: Bearer t\0junk\r\n\r\n", 48), 400},
      {"a bare line feed", "GET / HTTP/1.1\r\nX: 1\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"a lone carriage return", "GET / HTTP/1.1\r\nX: 1\rY: 2\r\n\r\n", 400},
      {"a control character", "GET / HTTP/1.1\r\nX: a\x01b\r\n\r\n", 400},
      {"a chunk without its line end", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhiX\r\n", 400},
  };
  for (const Case& c : cases) {
    RequestFramer framer(kLimits);
    const Framed f = framer.feed(c.bytes);
    EXPECT_EQ(f.kind, Framed::Kind::refused) << c.name;
    EXPECT_EQ(f.status, c.status) << c.name;
  }
  // Tabs and bytes beyond ASCII are allowed in values.
  RequestFramer text(kLimits);
  EXPECT_EQ(text.feed("GET / HTTP/1.1\r\nX: a\tb \xe4\xb8\xad\r\n\r\n").kind, Framed::Kind::complete);
  // Identical lengths twice are one length.
  RequestFramer twice(kLimits);
  EXPECT_EQ(twice.feed("POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nhi").kind,
            Framed::Kind::complete);
}

TEST(RequestFraming, ContinueIsWantedOnlyWhileTheBodyIsAwaitedAndTheHandlerNeverSeesIt) {
  const std::string head = "POST /a HTTP/1.1\r\nHost: x\r\nExpect: 100-Continue\r\nContent-Length: 2\r\n\r\n";
  RequestFramer framer(kLimits);
  const Framed waiting = framer.feed(head);
  EXPECT_EQ(waiting.kind, Framed::Kind::need_more);
  EXPECT_TRUE(waiting.head_done);
  EXPECT_TRUE(waiting.wants_continue);
  const Framed done = framer.feed(head + "hi");
  EXPECT_EQ(done.kind, Framed::Kind::complete);
  EXPECT_FALSE(done.wants_continue);
  EXPECT_EQ(framer.request_bytes(head + "hi", done.length),
            "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi");

  RequestFramer bodiless(kLimits);
  EXPECT_FALSE(bodiless.feed("GET /a HTTP/1.1\r\nExpect: 100-continue\r\n").wants_continue);
  EXPECT_FALSE(bodiless.feed("GET /a HTTP/1.1\r\nExpect: 100-continue\r\n\r\n").wants_continue);
}

}  // namespace
}  // namespace qlet::http
