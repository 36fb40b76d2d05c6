// Connections over raw sockets: slow, stalled and kept-alive clients hold no
// worker, unfinished heads and idle connections are cut off, and requests
// are framed as HTTP/1.1 says (pipelining, chunked bodies, 100-continue).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "service_fixture.h"

namespace qlet::test {
namespace {

using namespace std::chrono_literals;

class Socket {
 public:
  explicit Socket(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("cannot connect");
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;

  bool send(const std::string& bytes) const {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(bytes.size());
  }
  // Whatever has arrived, without waiting.
  void discard() const {
    char buf[4096];
    while (::recv(fd_, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
  }
  // Reads until `text` has arrived (true) or the service closed or went
  // quiet for `patience` (false); everything read is kept in `seen`.
  bool read_until(const std::string& text, std::chrono::milliseconds patience = 30s) {
    while (seen.find(text) == std::string::npos) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(patience.count())) <= 0) return false;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return false;
      seen.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  // True once the service has closed the connection (within `patience`).
  bool closed_by_peer(std::chrono::milliseconds patience = 30s) {
    for (const auto until = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < until;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) == 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
      seen.append(buf, static_cast<size_t>(n));
    }
    return false;
  }

  std::string seen;

 private:
  int fd_;
};

// Sockets that a background thread feeds once a second (the way a slow or a
// steadily polling client would), until it is destroyed.
class Holders {
 public:
  Holders(int port, int count, const std::string& first, std::function<std::string(int)> next)
      : next_(std::move(next)) {
    for (int i = 0; i < count; ++i) {
      socks_.push_back(std::make_unique<Socket>(port));
      socks_.back()->send(first);
    }
    thread_ = std::thread([this] {
      std::unique_lock lock(mu_);
      for (int n = 1; !cv_.wait_for(lock, 1s, [this] { return stop_; }); ++n)
        for (auto& s : socks_) {
          s->discard();
          s->send(next_(n));
        }
    });
  }
  ~Holders() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::vector<std::unique_ptr<Socket>> socks_;
  std::function<std::string(int)> next_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

const std::string kVersion = "GET /api/app-version HTTP/1.1\r\nHost: 127.0.0.1\r\n";

TEST(Connections, SlowStalledAndKeptAliveClientsDoNotKeepOthersWaiting) {
  struct Case {
    const char* name;
    int count;
    std::string first;
    std::function<std::string(int)> next;
  };
  const std::vector<Case> cases = {
      {"heads sent a line a second", 200, kVersion, [](int n) { return "X-Slow-" + std::to_string(n) + ": 1\r\n"; }},
      {"bodies sent a byte a second", 200,
       "POST /api/auth/code HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
       "Content-Length: 100000\r\n\r\n",
       [](int) { return std::string(" "); }},
      {"kept-alive clients asking once a second", 300, kVersion + "\r\n", [](int) { return kVersion + "\r\n"; }},
  };
  for (const Case& c : cases) {
    ServiceProcess svc;
    Holders holders(svc.port(), c.count, c.first, c.next);
    // A newcomer is answered while they are all still there.
    const std::string answer = svc.exchange(kVersion + "Connection: close\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << c.name << ": " << answer.substr(0, 40);
  }
}

TEST(Connections, UnfinishedHeadsAndIdleConnectionsAreClosed) {
  ServiceProcess svc;
  // A head still growing a line at a time is cut off at its deadline.
  Socket slow(svc.port());
  ASSERT_TRUE(slow.send(kVersion));
  std::thread drip([&slow] {
    for (int i = 0; i < 300 && slow.send("X-Slow: " + std::to_string(i) + "\r\n"); ++i)
      std::this_thread::sleep_for(200ms);
  });
  EXPECT_TRUE(slow.closed_by_peer(60s));
  EXPECT_EQ(slow.seen, "");  // never answered: the request never came
  drip.join();

  // A kept-alive connection nobody uses is let go after its answer.
  Socket idle(svc.port());
  ASSERT_TRUE(idle.send(kVersion + "\r\n"));
  ASSERT_TRUE(idle.read_until("\"builtAt\""));
  EXPECT_TRUE(idle.closed_by_peer(60s));
}

TEST(Connections, RequestsAreFramedAsSent) {
  ServiceProcess svc;
  const std::string code = R"({"kind":"email","target":"frame@example.com","purpose":"login"})";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> answers;  // status lines, in order
  };
  const std::vector<Case> cases = {
      {"two requests at once", kVersion + "\r\n" + kVersion + "Connection: close\r\n\r\n",
       {"HTTP/1.1 200", "HTTP/1.1 200"}},
      {"a chunked body",
       "POST /api/auth/code HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
       "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
           std::string("10\r\n") + code.substr(0, 16) + "\r\n" + [&] {
             std::ostringstream hex;
             hex << std::hex << code.size() - 16;
             return hex.str();
           }() + "\r\n" + code.substr(16) + "\r\n0\r\n\r\n",
       {"HTTP/1.1 200"}},
      {"both a length and chunks",
       "POST /api/auth/code HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n",
       {"HTTP/1.1 400"}},
      {"an unknown transfer coding",
       "POST /api/auth/code HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip\r\n\r\n", {"HTTP/1.1 501"}},
      {"a body over the limit, refused before it is sent",
       "POST /api/media HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 13000000\r\n\r\n", {"HTTP/1.1 413"}},
      {"a malformed length", "POST /api/auth/code HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1e3\r\n\r\n",
       {"HTTP/1.1 400"}},
  };
  for (const Case& c : cases) {
    const std::string answer = svc.exchange(c.bytes);
    size_t at = 0;
    for (const std::string& status : c.answers) {
      at = answer.find(status, at);
      ASSERT_NE(at, std::string::npos) << c.name << ": " << answer.substr(0, 200);
      ++at;
    }
    EXPECT_EQ(answer.find("HTTP/1.1", at), std::string::npos) << c.name << ": more answers than requests";
    if (c.answers.front() != "HTTP/1.1 200") {
      EXPECT_NE(answer.find("Cache-Control: no-store"), std::string::npos) << c.name;
      EXPECT_NE(answer.find("{\"error\":"), std::string::npos) << c.name;
    }
  }
}

TEST(Connections, ABodyAwaitingContinueIsInvitedOnce) {
  ServiceProcess svc;
  const std::string body = R"({"kind":"email","target":"cont@example.com","purpose":"login"})";
  Socket s(svc.port());
  ASSERT_TRUE(s.send("POST /api/auth/code HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                     "Expect: 100-continue\r\nConnection: close\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n"));
  ASSERT_TRUE(s.read_until("\r\n\r\n"));
  EXPECT_EQ(s.seen, "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(s.send(body));
  EXPECT_TRUE(s.closed_by_peer());
  EXPECT_NE(s.seen.find("HTTP/1.1 200"), std::string::npos) << s.seen;
  EXPECT_EQ(s.seen.find("100 Continue", 10), std::string::npos) << s.seen;
}

}  // namespace
}  // namespace qlet::test
