#!/usr/bin/env node
// The page's folders depend one way: app → views, account, capture → shared → data.
// A folder imports from itself and from folders below it; an import that runs up
// ("back") or across to a neighbour of the same rank ("sideways") fails the check.
// styles/ holds only stylesheets and is open to everyone; files at the top of ui/
// (the test set-up) sit above app. Usage: node scripts/check-imports.mjs [ui-dir]
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const RANKS = { app: 3, views: 2, account: 2, capture: 2, shared: 1, data: 0 };
const OPEN_TO_ALL = new Set(["styles"]);
const TOP = Infinity;
const SOURCE = /\.(ts|tsx|mts|js|jsx|mjs|css)$/;

// Every way a page file names another: static and dynamic imports, re-exports,
// test mocks and CSS @import. Only relative specifiers can reach another folder of ui/.
const SPECIFIER =
  /(?:\bfrom|\bimport|\bimport\s*\(|\bvi\.(?:mock|doMock|importActual|importMock)\s*(?:<[^>]*>)?\s*\(|@import(?:\s+url\()?)\s*(?:\/\*[^*]*\*\/\s*)?(["'`])(\.{1,2}\/[^"'`]+)\1/g;

function* sourceFiles(dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    if (entry.name === "node_modules" || entry.name === "dist" || entry.name.startsWith(".")) continue;
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) yield* sourceFiles(full);
    else if (SOURCE.test(entry.name)) yield full;
  }
}

/** The top-level folder of ui/ a path lies in: "" for a file at the top, null outside ui/. */
function areaOf(uiRoot, file) {
  const rel = path.relative(uiRoot, file);
  if (rel.startsWith("..") || path.isAbsolute(rel)) return null;
  const parts = rel.split(path.sep);
  return parts.length === 1 ? "" : parts[0];
}

function rankOf(area) {
  if (area === "") return TOP;
  return Object.hasOwn(RANKS, area) ? RANKS[area] : undefined;
}

/** Every import in the tree under uiRoot that runs against the direction, with a reason. */
export function findBadImports(uiRoot) {
  const root = path.resolve(uiRoot);
  const faults = [];
  const unknown = new Set();
  for (const file of sourceFiles(root)) {
    const from = areaOf(root, file);
    if (OPEN_TO_ALL.has(from)) continue;
    const fromRank = rankOf(from);
    if (fromRank === undefined) {
      unknown.add(from);
      continue;
    }
    const text = fs.readFileSync(file, "utf8");
    for (const match of text.matchAll(SPECIFIER)) {
      const spec = match[2];
      const to = areaOf(root, path.resolve(path.dirname(file), spec));
      if (to === null || to === from || OPEN_TO_ALL.has(to)) continue;
      const toRank = rankOf(to);
      let reason;
      if (toRank === undefined) reason = `${to}/ is not one of the page's folders`;
      else if (toRank > fromRank) reason = `back import: ${from || "ui"}/ may not depend on ${to || "the top of ui"}/`;
      else if (toRank === fromRank) reason = `sideways import: ${from}/ and ${to}/ share only through shared/`;
      else continue;
      const line = text.slice(0, match.index).split("\n").length;
      faults.push({ file: path.relative(root, file), line, spec, reason });
    }
  }
  for (const area of unknown) {
    faults.push({ file: `${area}/`, line: 0, spec: "", reason: `${area}/ is not one of the page's folders (${Object.keys(RANKS).join(", ")})` });
  }
  return faults;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const uiRoot = process.argv[2] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "ui");
  const faults = findBadImports(uiRoot);
  for (const f of faults) console.error(`${f.file}${f.line ? `:${f.line}` : ""}: ${f.spec ? `"${f.spec}" — ` : ""}${f.reason}`);
  if (faults.length > 0) {
    console.error(`page imports: ${faults.length} against app → views, account, capture → shared → data`);
    process.exit(1);
  }
  console.log("page imports run app → views, account, capture → shared → data");
}
