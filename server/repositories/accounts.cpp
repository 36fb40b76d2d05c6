#include "repositories/accounts.h"

namespace qlet::repo::accounts {

void create(store::Conn& c, const std::string& user_id, const std::string& created_at) {
  c.run("INSERT INTO users(id, created_at) VALUES(?1, ?2)", user_id, created_at);
}

void remove(store::Conn& c, const std::string& user_id) { c.run("DELETE FROM users WHERE id = ?1", user_id); }

void remove_deleted_before(store::Conn& c, int64_t cutoff_ms) {
  c.run("DELETE FROM users WHERE deleted_ms IS NOT NULL AND deleted_ms < ?1", cutoff_ms);
}

void mark_deleted(store::Conn& c, const std::string& user_id, int64_t now_ms) {
  c.run("UPDATE users SET deleted_ms = ?1 WHERE id = ?2", now_ms, user_id);
}

void restore(store::Conn& c, const std::string& user_id) {
  c.run("UPDATE users SET deleted_ms = NULL WHERE id = ?1", user_id);
}

void set_password_hash(store::Conn& c, const std::string& user_id, const std::string& hash) {
  c.run("UPDATE users SET password_hash = ?1 WHERE id = ?2", hash, user_id);
}

std::optional<Profile> profile(store::Conn& c, const std::string& user_id) {
  auto s = c.query("SELECT created_at, password_hash IS NOT NULL FROM users WHERE id = ?1", user_id);
  if (!s.next()) return std::nullopt;
  return Profile{s.text(0), s.integer(1) != 0};
}

std::optional<Owner> owner(store::Conn& c, const std::string& kind, const std::string& value) {
  auto s = c.query(
      "SELECT u.id, u.deleted_ms FROM idents i JOIN users u ON u.id = i.user_id WHERE i.kind = ?1 AND i.value = ?2",
      kind, value);
  if (!s.next()) return std::nullopt;
  return Owner{s.text(0), s.is_null(1) ? std::nullopt : std::optional<int64_t>(s.integer(1))};
}

std::optional<PasswordOwner> password_owner(store::Conn& c, const std::string& email) {
  auto s = c.query(
      "SELECT u.id, u.deleted_ms, u.password_hash FROM idents i JOIN users u ON u.id = i.user_id "
      "WHERE i.kind = 'email' AND i.value = ?1 AND u.password_hash IS NOT NULL",
      email);
  if (!s.next()) return std::nullopt;
  return PasswordOwner{{s.text(0), s.is_null(1) ? std::nullopt : std::optional<int64_t>(s.integer(1))}, s.text(2)};
}

std::vector<Identity> identities(store::Conn& c, const std::string& user_id) {
  std::vector<Identity> out;
  auto s = c.query("SELECT kind, value FROM idents WHERE user_id = ?1 ORDER BY kind DESC, created_at", user_id);
  while (s.next()) out.push_back({s.text(0), s.text(1)});
  return out;
}

bool has_identity(store::Conn& c, const std::string& user_id, const std::string& kind) {
  return c.integer("SELECT 1 FROM idents WHERE user_id = ?1 AND kind = ?2", user_id, kind).has_value();
}

bool has_identity(store::Conn& c, const std::string& user_id, const std::string& kind, const std::string& value) {
  return c.integer("SELECT 1 FROM idents WHERE kind = ?1 AND value = ?2 AND user_id = ?3", kind, value, user_id)
      .has_value();
}

int64_t identity_count(store::Conn& c, const std::string& user_id) {
  return *c.integer("SELECT COUNT(*) FROM idents WHERE user_id = ?1", user_id);
}

void add_identity(store::Conn& c, const std::string& user_id, const std::string& kind, const std::string& value,
                  const std::string& created_at) {
  c.run("INSERT INTO idents(kind, value, user_id, created_at) VALUES(?1, ?2, ?3, ?4)", kind, value, user_id,
        created_at);
}

void remove_identities(store::Conn& c, const std::string& user_id, const std::string& kind) {
  c.run("DELETE FROM idents WHERE user_id = ?1 AND kind = ?2", user_id, kind);
}

int64_t password_failures_since(store::Conn& c, const std::string& address, int64_t since_ms) {
  return *c.integer("SELECT COUNT(*) FROM password_failures WHERE address = ?1 AND at_ms > ?2", address, since_ms);
}

void add_password_failure(store::Conn& c, const std::string& address, int64_t now_ms, int64_t forget_before_ms) {
  c.run("DELETE FROM password_failures WHERE address = ?1 AND at_ms <= ?2", address, forget_before_ms);
  c.run("INSERT INTO password_failures(address, at_ms) VALUES(?1, ?2)", address, now_ms);
}

void forget_password_failures_before(store::Conn& c, int64_t cutoff_ms) {
  c.run("DELETE FROM password_failures WHERE at_ms < ?1", cutoff_ms);
}

std::map<std::string, std::string> settings(store::Conn& c, const std::string& user_id) {
  std::map<std::string, std::string> out;
  auto s = c.query("SELECT key, value FROM account_settings WHERE user_id = ?1", user_id);
  while (s.next()) out[s.text(0)] = s.text(1);
  return out;
}

void set_setting(store::Conn& c, const std::string& user_id, const std::string& key, const std::string& value_json) {
  c.run(
      "INSERT INTO account_settings(user_id, key, value) VALUES(?1, ?2, ?3) "
      "ON CONFLICT(user_id, key) DO UPDATE SET value = excluded.value",
      user_id, key, value_json);
}

}  // namespace qlet::repo::accounts
