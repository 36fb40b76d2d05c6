#include "service/organise/schema.h"

namespace qlet::organise {

namespace {

// SQLite's json_extract (as text) and json_each over an array, for the
// engine's statements that read inside the derived fields.
constexpr const char* kPostgresJson = R"sql(
CREATE FUNCTION json_extract(doc TEXT, path TEXT) RETURNS TEXT
  LANGUAGE sql IMMUTABLE AS $$ SELECT doc::jsonb #>> string_to_array(substr(path, 3), '.') $$;
CREATE FUNCTION json_each(doc TEXT, path TEXT, OUT key BIGINT, OUT value TEXT, OUT type TEXT) RETURNS SETOF record
  LANGUAGE sql IMMUTABLE AS $$
  SELECT e.ord - 1, e.v #>> '{}', CASE jsonb_typeof(e.v) WHEN 'string' THEN 'text' ELSE jsonb_typeof(e.v) END
  FROM jsonb_array_elements(CASE WHEN jsonb_typeof(doc::jsonb #> string_to_array(substr(path, 3), '.')) = 'array'
    THEN doc::jsonb #> string_to_array(substr(path, 3), '.') ELSE '[]'::jsonb END) WITH ORDINALITY AS e(v, ord) $$;
)sql";

constexpr const char* kEngineTables = R"sql(
CREATE TABLE org_topics (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  rule_key TEXT NOT NULL,               -- the category the rules produce for it
  name_user_edited INTEGER NOT NULL DEFAULT 0,
  peak_count INTEGER NOT NULL DEFAULT 0,
  merged_into TEXT,                     -- set while merged into another topic
  events TEXT NOT NULL DEFAULT '[]',
  created_ms INTEGER NOT NULL
);
CREATE INDEX org_topics_user ON org_topics(user_id);
CREATE TABLE org_mentions (
  fragment_id TEXT NOT NULL REFERENCES fragments(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  entity_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  captured_at TEXT NOT NULL,
  PRIMARY KEY (fragment_id, entity_id)
);
CREATE INDEX org_mentions_user ON org_mentions(user_id, entity_id);
CREATE TABLE org_entity_rejects (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  PRIMARY KEY (user_id, name)
);
CREATE TABLE org_reminders (
  fragment_id TEXT NOT NULL REFERENCES fragments(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  at TEXT NOT NULL,
  time TEXT NOT NULL,
  what TEXT NOT NULL,
  confidence TEXT NOT NULL,
  answer TEXT,                          -- 'accepted' or 'rejected' once the user replied
  captured_ms INTEGER NOT NULL,
  PRIMARY KEY (fragment_id, position)
);
CREATE INDEX org_reminders_user ON org_reminders(user_id, captured_ms);
CREATE TABLE org_learned (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  word TEXT NOT NULL,
  category TEXT NOT NULL,
  PRIMARY KEY (user_id, word)
);
CREATE TABLE org_corrected (
  fragment_id TEXT NOT NULL REFERENCES fragments(id) ON DELETE CASCADE,
  field TEXT NOT NULL,                  -- derived field the user set; processing keeps it
  PRIMARY KEY (fragment_id, field)
);
CREATE TABLE org_memos (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  fragment_id TEXT REFERENCES fragments(id) ON DELETE CASCADE,
  at TEXT,
  what TEXT NOT NULL,
  created_ms INTEGER NOT NULL
);
CREATE INDEX org_memos_user ON org_memos(user_id, created_ms);
CREATE TABLE org_folder_usage (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  folder_id TEXT NOT NULL,
  score REAL NOT NULL,
  at_ms INTEGER NOT NULL,
  PRIMARY KEY (user_id, folder_id)
);
CREATE TABLE org_comb (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  fragment_id TEXT NOT NULL REFERENCES fragments(id) ON DELETE CASCADE,
  item TEXT NOT NULL,                   -- the CombItem as JSON, thoughts included
  created_ms INTEGER NOT NULL
);
CREATE INDEX org_comb_fragment ON org_comb(fragment_id, created_ms);
CREATE TABLE org_settings (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  insights_enabled INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE org_usage (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  period TEXT NOT NULL,                 -- YYYY-MM
  task TEXT NOT NULL,
  count INTEGER NOT NULL,
  cost REAL NOT NULL,
  last_ms INTEGER NOT NULL,
  PRIMARY KEY (user_id, period, task)
);
)sql";

constexpr const char* kIndexTables = R"sql(
CREATE TABLE org_index (
  fragment_id TEXT PRIMARY KEY REFERENCES fragments(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  category TEXT NOT NULL,
  captured_ms INTEGER NOT NULL,
  captured_at TEXT NOT NULL,
  title TEXT NOT NULL,
  mood_v REAL,
  mood_a REAL,
  mood_hits INTEGER NOT NULL
);
CREATE INDEX org_index_category ON org_index(user_id, category);
CREATE INDEX org_index_time ON org_index(user_id, captured_ms);
CREATE TABLE org_tags (
  fragment_id TEXT NOT NULL REFERENCES fragments(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  tag TEXT NOT NULL,
  position INTEGER NOT NULL,
  PRIMARY KEY (fragment_id, tag)
);
CREATE INDEX org_tags_user ON org_tags(user_id, tag);
)sql";
// Filling the index from fragments organised before it: a PostgreSQL database
// is made by a build that has these migrations, so it holds no fragments yet
// when they run, and takes the tables alone.
constexpr const char* kIndexFill = R"sql(
INSERT INTO org_index SELECT id, user_id, coalesce(json_extract(derived, '$.category'), ''), captured_ms, captured_at,
  coalesce(json_extract(derived, '$.title'), ''), json_extract(derived, '$.mood.v'), json_extract(derived, '$.mood.a'),
  coalesce(json_extract(derived, '$.mood.hits'), 0) FROM fragments WHERE state != 'processing';
INSERT OR IGNORE INTO org_tags SELECT f.id, f.user_id, j.value, j.key FROM fragments f, json_each(f.derived, '$.tags') j
  WHERE f.state != 'processing' AND j.type = 'text';
)sql";
constexpr const char* kTagTables = R"sql(
DROP TABLE org_tags;
CREATE TABLE org_tags (
  fragment_id TEXT NOT NULL REFERENCES fragments(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  tag TEXT NOT NULL,
  position INTEGER NOT NULL,
  category TEXT NOT NULL,
  captured_ms INTEGER NOT NULL,
  PRIMARY KEY (fragment_id, tag)
);
CREATE INDEX org_tags_user ON org_tags(user_id, captured_ms);
)sql";
constexpr const char* kTagFill = R"sql(
INSERT OR IGNORE INTO org_tags SELECT f.id, f.user_id, j.value, j.key, coalesce(json_extract(f.derived, '$.category'), ''),
  f.captured_ms FROM fragments f, json_each(f.derived, '$.tags') j WHERE f.state != 'processing' AND j.type = 'text';
)sql";

}  // namespace

// Versions 100-199 belong to the organising engine.
std::vector<store::Migration> migrations() {
  return {
      {100, "organising engine", kEngineTables, std::string(kEngineTables) + kPostgresJson},
      {101, "organising index", std::string(kIndexTables) + kIndexFill, kIndexTables},
      {102, "tags carry their fragment's category and time", std::string(kTagTables) + kTagFill, kTagTables},
      {103, "latest organised fragments, for near-duplicates",
       R"sql(
CREATE INDEX org_fragments_organised ON fragments(user_id, captured_ms DESC, id) WHERE state != 'processing';
)sql"},
      {104, "the user's verdicts on possible duplicate entities",
       R"sql(
CREATE TABLE org_entity_links (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  from_id TEXT NOT NULL,                -- an entity merged into another: its mentions count there
  into_id TEXT NOT NULL,
  PRIMARY KEY (user_id, from_id)
);
CREATE TABLE org_entity_distinct (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  a TEXT NOT NULL,                      -- two entities the user said differ, smaller id first
  b TEXT NOT NULL,
  PRIMARY KEY (user_id, a, b)
);
)sql"},
      {105, "digest responses and the weekly subscription",
       R"sql(
CREATE TABLE org_digest_responses (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  digest_id TEXT NOT NULL,
  entry_id TEXT NOT NULL,
  response TEXT NOT NULL,
  at_ms INTEGER NOT NULL,
  PRIMARY KEY (user_id, digest_id, entry_id)
);
-- Set while the user has asked for no more weekly digests: weeks that begin
-- after this moment get none.
ALTER TABLE org_settings ADD COLUMN digest_stopped_ms INTEGER;
)sql"},
      {110, "weekly digests written at their delivery time",
       R"sql(
-- One row per user and week once its delivery moment has come: the digest
-- as written then, or no body when the week was passed over (switched off,
-- or nothing captured).
CREATE TABLE org_digests (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  week_start TEXT NOT NULL,
  written_ms INTEGER NOT NULL,
  body TEXT,
  PRIMARY KEY (user_id, week_start)
);
-- The subscription is the account setting the settings screen shows.
INSERT INTO account_settings (user_id, key, value)
  SELECT user_id, 'weeklyDigest', 'false' FROM org_settings WHERE digest_stopped_ms IS NOT NULL
  ON CONFLICT (user_id, key) DO NOTHING;
)sql"},
      {111, "each user's tag vocabulary, for organising",
       R"sql(
CREATE INDEX org_tags_vocabulary ON org_tags(user_id, tag);
)sql"},
  };
}

}  // namespace qlet::organise
