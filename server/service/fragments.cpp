#include "service/fragments.h"

#include <stdexcept>

#include "service/media.h"
#include "service/paging.h"

namespace qlet::service {

json Fragments::attachment_list(const std::vector<std::string>& media_ids) const {
  json list = json::array();
  for (const auto& mid : media_ids) list.push_back({{"id", mid}, {"kind", "image"}, {"url", media_.url(mid)}});
  return list;
}

std::optional<json> Fragments::get(store::Conn& c, const std::string& user_id, const std::string& id) const {
  auto doc = repo::fragments::document(c, user_id, id);
  if (!doc) return std::nullopt;
  json f = json::parse(*doc);
  if (auto media_ids = repo::fragments::attachment_ids(c, id); !media_ids.empty())
    f["attachments"] = attachment_list(media_ids);
  return f;
}

void Fragments::append(std::string& out, const Media& media, const std::string& id, const std::string& doc) const {
  if (out.size() > 1) out += ',';
  if (auto it = media.find(id); it != media.end()) {
    out.append(doc, 0, doc.size() - 1);  // without the closing brace
    out += ",\"attachments\":" + attachment_list(it->second).dump() + "}";
  } else {
    out += doc;
  }
}

std::string Fragments::list_text(store::Conn& c, const std::string& user_id, int64_t after_rev,
                                 int64_t limit) const {
  const auto media = repo::fragments::attachments(c, user_id);
  std::string out = "[";
  repo::fragments::each_document(c, user_id, after_rev, limit,
                                 [&](const std::string& id, const std::string& doc) { append(out, media, id, doc); });
  out += ']';
  return out;
}

Fragments::Page Fragments::page_text(store::Conn& c, const std::string& user_id, int64_t after_rev,
                                     int64_t limit) const {
  const auto media = repo::fragments::attachments(c, user_id);
  Page page{"[", after_rev, false};
  int64_t n = 0;
  // One more than asked for tells whether another page follows.
  repo::fragments::each_document_by_rev(c, user_id, after_rev, limit + 1,
                                        [&](const std::string& id, const std::string& doc, int64_t rev) {
                                          if (++n > limit) {
                                            page.more = true;
                                            return;
                                          }
                                          append(page.text, media, id, doc);
                                          page.last_rev = rev;
                                        });
  page.text += ']';
  return page;
}

Fragments::PendingPage Fragments::pending_text(store::Conn& c, const std::string& user_id, int64_t after_ms,
                                               const std::string& after_id, int64_t limit) const {
  const auto media = repo::fragments::attachments(c, user_id);
  PendingPage page{"[", ""};
  int64_t n = 0;
  std::string last;
  repo::fragments::each_pending_document(
      c, user_id, after_ms, after_id, limit < 0 ? -1 : limit + 1,
      [&](const std::string& id, const std::string& doc, int64_t ms) {
        if (limit >= 0 && ++n > limit) {
          page.next = last;
          return;
        }
        append(page.text, media, id, doc);
        last = cursor_text(ms, id);
      });
  page.text += ']';
  return page;
}

std::vector<json> Fragments::list(store::Conn& c, const std::string& user_id, int64_t after_rev,
                                  int64_t limit) const {
  std::vector<json> out;
  for (json& f : json::parse(list_text(c, user_id, after_rev, limit))) out.push_back(std::move(f));
  return out;
}

bool Fragments::set_derived(store::Conn& c, const std::string& user_id, const std::string& id, const json& fields,
                            const std::string& state) const {
  auto derived = repo::fragments::derived(c, user_id, id);
  if (!derived) return false;
  for (auto& [k, v] : fields.items()) {
    if (repo::fragments::is_core_field(k)) throw std::logic_error("derived fields may not set " + k);
    if (v.is_null()) derived->erase(k);
    else (*derived)[k] = v;
  }
  repo::fragments::put_derived(c, user_id, id, *derived, state);
  return true;
}

}  // namespace qlet::service
