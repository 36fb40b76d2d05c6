#include "repositories/media.h"

namespace qlet::repo::media {

void insert(store::Conn& c, const std::string& id, const std::string& user_id, const std::string& content_type,
            int64_t size, const std::string& created_at) {
  c.run("INSERT INTO media(id, user_id, content_type, size, created_at) VALUES(?1, ?2, ?3, ?4, ?5)", id, user_id,
        content_type, size, created_at);
}

bool owned(store::Conn& c, const std::string& id, const std::string& user_id) {
  return c.integer("SELECT 1 FROM media WHERE id = ?1 AND user_id = ?2", id, user_id).has_value();
}

std::optional<std::string> content_type(store::Conn& c, const std::string& id) {
  // A deleted account's pictures stop answering at once, not only after the purge.
  return c.text(
      "SELECT m.content_type FROM media m JOIN users u ON u.id = m.user_id WHERE m.id = ?1 AND u.deleted_ms IS NULL",
      id);
}

std::vector<std::string> remove_unlinked(store::Conn& c, const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const auto& id : ids)
    if (!c.integer("SELECT 1 FROM fragment_media WHERE media_id = ?1", id)) {
      c.run("DELETE FROM media WHERE id = ?1", id);
      out.push_back(id);
    }
  return out;
}

std::vector<std::string> remove_unattached(store::Conn& c, const std::string& created_before) {
  std::vector<std::string> out;
  auto s = c.query(
      "DELETE FROM media WHERE created_at < ?1 AND id NOT IN (SELECT media_id FROM fragment_media) RETURNING id",
      created_before);
  while (s.next()) out.push_back(s.text(0));
  return out;
}

std::vector<std::string> of_accounts_deleted_before(store::Conn& c, int64_t cutoff_ms) {
  std::vector<std::string> out;
  auto s = c.query(
      "SELECT m.id FROM media m JOIN users u ON u.id = m.user_id WHERE u.deleted_ms IS NOT NULL AND "
      "u.deleted_ms < ?1",
      cutoff_ms);
  while (s.next()) out.push_back(s.text(0));
  return out;
}

}  // namespace qlet::repo::media
