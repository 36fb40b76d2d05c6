#include "service/captcha.h"

#include "http/error.h"
#include "service/clock.h"
#include "service/crypto.h"

namespace qlet::service {
using http::Access;
using http::Reply;
using http::Request;
using nlohmann::json;

namespace {

constexpr int64_t kTicketLifetimeMs = 5 * 60'000;

// The stand-in for the captcha vendor's script: same constructor, show() and
// callback shape ({ret, ticket, randstr}); ret 2 when closed.
constexpr const char* kScript = R"js((function () {
  var base = new URL(document.currentScript ? document.currentScript.src : location.href).origin;
  function TencentCaptcha(appId, callback) { this.appId = appId; this.callback = callback; }
  TencentCaptcha.prototype.show = function () {
    var cb = this.callback;
    var veil = document.createElement("div");
    veil.setAttribute("data-dev-captcha", "");
    veil.style.cssText = "position:fixed;inset:0;z-index:2147483647;display:flex;align-items:center;" +
      "justify-content:center;background:rgba(0,0,0,.35)";
    var card = document.createElement("div");
    card.style.cssText = "background:#fff;padding:20px;border-radius:12px;font:14px sans-serif;display:flex;gap:12px";
    var pass = document.createElement("button");
    pass.textContent = "通过验证";
    pass.setAttribute("data-dev-captcha-pass", "");
    var close = document.createElement("button");
    close.textContent = "关闭";
    close.setAttribute("data-dev-captcha-close", "");
    card.appendChild(pass); card.appendChild(close); veil.appendChild(card);
    document.body.appendChild(veil);
    function done(result) { veil.remove(); cb(result); }
    pass.onclick = function () {
      fetch(base + "/dev/captcha/ticket", { method: "POST" })
        .then(function (r) { return r.json(); })
        .then(function (t) { done({ ret: 0, ticket: t.ticket, randstr: t.randstr }); })
        .catch(function (e) { done({ ret: 1, errorMessage: String(e && e.message || e) }); });
    };
    close.onclick = function () { done({ ret: 2 }); };
  };
  TencentCaptcha.prototype.destroy = function () {};
  window.TencentCaptcha = TencentCaptcha;
})();
)js";

}  // namespace

void Captcha::redeem(const std::string& ticket, const std::string& randstr) {
  if (ticket.empty() || randstr.empty()) http::bad_request("请先完成安全验证");
  std::lock_guard lock(mu_);
  const int64_t now = now_ms();
  std::erase_if(tickets_, [now](const auto& t) { return t.second.second < now; });
  auto it = tickets_.find(ticket);
  if (it == tickets_.end() || !equal_secret(it->second.first, randstr))
    http::bad_request("安全验证已失效，请重新验证");
  tickets_.erase(it);
}

void Captcha::add_routes(http::Router& router) {
  router.get("/api/auth/captcha-config", Access::open, [this](Request&) {
    return Reply(json{{"appId", app_id_ ? json(*app_id_) : json(nullptr)}});
  });
  if (!app_id_) return;
  router.get("/dev/captcha.js", Access::open, [](Request&) {
    Reply r = Reply::bytes(kScript, "text/javascript; charset=utf-8");
    r.headers.emplace("Cache-Control", "no-cache");
    return r;
  });
  router.post("/dev/captcha/ticket", Access::open, [this](Request&) {
    const std::string ticket = "dev-" + random_hex(16), randstr = random_hex(4);
    std::lock_guard lock(mu_);
    tickets_[ticket] = {randstr, now_ms() + kTicketLifetimeMs};
    return Reply(json{{"ticket", ticket}, {"randstr", randstr}});
  });
}

}  // namespace qlet::service
