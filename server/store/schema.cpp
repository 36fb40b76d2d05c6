#include "store/schema.h"

namespace qlet::store {

// Versions 1-99 belong to the core service; modules use their own ranges.
std::vector<Migration> core_migrations() {
  return {
      {1, "accounts",
       R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  created_at TEXT NOT NULL,
  password_hash TEXT,
  rev INTEGER NOT NULL DEFAULT 0,      -- latest revision of this user's data
  min_rev INTEGER NOT NULL DEFAULT 0,  -- deltas from before this need a reset
  deleted_ms INTEGER                   -- set while a deletion can still be undone
);
CREATE TABLE idents (
  kind TEXT NOT NULL,
  value TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  PRIMARY KEY (kind, value)
);
CREATE INDEX idents_user ON idents(user_id);
CREATE TABLE sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL UNIQUE,
  device_id TEXT NOT NULL,
  device_name TEXT NOT NULL,
  created_at TEXT NOT NULL,
  last_seen_ms INTEGER NOT NULL,
  verified_ms INTEGER
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE codes (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  target TEXT NOT NULL,
  purpose TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  sent_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX codes_target ON codes(kind, target, sent_ms);
)sql"},
      {2, "fragments and sync",
       R"sql(
CREATE TABLE fragments (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  client_id TEXT,
  content TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  media_type TEXT NOT NULL,
  captured_at TEXT NOT NULL,
  captured_ms INTEGER NOT NULL,
  ingested_at TEXT NOT NULL,
  channel TEXT NOT NULL,
  source_app TEXT,
  is_truncated INTEGER NOT NULL,
  original_length INTEGER NOT NULL,
  state TEXT NOT NULL,
  derived TEXT NOT NULL DEFAULT '{}',  -- fields the organising engine sets, as a JSON object
  rev INTEGER NOT NULL
);
CREATE UNIQUE INDEX fragments_client ON fragments(user_id, client_id);
CREATE INDEX fragments_rev ON fragments(user_id, rev);
CREATE INDEX fragments_time ON fragments(user_id, captured_ms);
CREATE TABLE tombstones (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  fragment_id TEXT NOT NULL,
  rev INTEGER NOT NULL,
  deleted_ms INTEGER NOT NULL,
  PRIMARY KEY (user_id, fragment_id)
);
CREATE INDEX tombstones_rev ON tombstones(user_id, rev);
CREATE TABLE coll_revs (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  coll TEXT NOT NULL,
  rev INTEGER NOT NULL,
  PRIMARY KEY (user_id, coll)
);
)sql"},
      {3, "media",
       R"sql(
CREATE TABLE media (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content_type TEXT NOT NULL,
  size INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX media_user ON media(user_id);
CREATE TABLE fragment_media (
  fragment_id TEXT NOT NULL REFERENCES fragments(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  media_id TEXT NOT NULL REFERENCES media(id) ON DELETE CASCADE,
  PRIMARY KEY (fragment_id, position)
);
CREATE INDEX fragment_media_media ON fragment_media(media_id);
)sql"},
      // Each fragment's JSON as the client reads it (without attachment
      // addresses, which expire), so a full sync need not rebuild 2,000 objects.
      {4, "fragment documents",
       R"sql(
ALTER TABLE fragments ADD COLUMN doc TEXT;
-- The list order, so a full list is read in order instead of sorted.
DROP INDEX fragments_time;
CREATE INDEX fragments_order ON fragments(user_id, captured_ms DESC, id);
)sql"},
      // The whole text of a capture cut to the content limit, so it can be had back (export).
      {5, "original of truncated captures", "ALTER TABLE fragments ADD COLUMN original TEXT"},
      // The client ids of deleted captures: a late retry of one must not store it again.
      {6, "deleted captures",
       R"sql(
CREATE TABLE deleted_captures (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  client_id TEXT NOT NULL,
  deleted_ms INTEGER NOT NULL,
  PRIMARY KEY (user_id, client_id)
);
)sql"},
      // The switches of the settings screen, one row per key, the value as JSON.
      {7, "account settings",
       R"sql(
CREATE TABLE account_settings (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (user_id, key)
);
)sql"},
      // Wrong passwords per address, so the hold-off counts on every instance alike.
      {8, "password failures",
       R"sql(
CREATE TABLE password_failures (
  address TEXT NOT NULL,
  at_ms INTEGER NOT NULL
);
CREATE INDEX password_failures_address ON password_failures(address, at_ms);
)sql"},
      // Background work any instance may claim (repositories/work_queue.h).
      {9, "work queue",
       R"sql(
CREATE TABLE work_queue (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  step TEXT NOT NULL,
  fragment_id TEXT NOT NULL,            -- '' for work on the user's whole collection
  due_ms INTEGER NOT NULL,
  lease_ms INTEGER NOT NULL DEFAULT 0,  -- claimed until then
  attempts INTEGER NOT NULL DEFAULT 0,
  gen INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, step, fragment_id)
);
CREATE INDEX work_queue_due ON work_queue(step, due_ms);
)sql"},
      // A send retires the open code before adding its own, so at most one is
      // open per use; as an index, two instances sending at once collide on
      // it and the later one, run again, meets the resend limit.
      {10, "one open code per use",
       R"sql(
UPDATE codes SET used = 1 WHERE used = 0 AND id NOT IN
  (SELECT MAX(id) FROM codes WHERE used = 0 GROUP BY kind, target, purpose);
CREATE UNIQUE INDEX codes_open ON codes(kind, target, purpose) WHERE used = 0;
)sql"},
      // Code sends counted where every instance sees them, so the limits
      // hold for the service as a whole and across restarts.
      {11, "code sends",
       R"sql(
CREATE TABLE code_sends (
  client TEXT NOT NULL,
  sent_ms INTEGER NOT NULL,
  overall INTEGER NOT NULL              -- 0 when the limit for all clients refused it
);
CREATE INDEX code_sends_client ON code_sends(client, sent_ms);
CREATE INDEX code_sends_time ON code_sends(sent_ms);
)sql"},
  };
}

}  // namespace qlet::store
