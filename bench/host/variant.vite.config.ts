// The page build with parts taken out, for page_variants.sh: which part of
// the page costs the web process what. Two knobs, comma-separated lists:
//   QLET_VARIANT_REPLACE  IMPORT_RE=FILE: imports matching IMPORT_RE load FILE
//                         instead (no "=FILE": an empty style sheet)
//   QLET_VARIANT_DROP     SOURCE_RE::LINE_RE: lines matching LINE_RE are taken
//                         out of the sources whose path matches SOURCE_RE
import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { defineConfig, mergeConfig, type Plugin } from "vite";
import base from "../../vite.config";

const EMPTY = "\0variant-empty.css";
const list = (name: string) => (process.env[name] ?? "").split(",").filter(Boolean);
const replacements = list("QLET_VARIANT_REPLACE").map((item) => {
  const [pattern, file] = item.split("=");
  return { pattern: new RegExp(pattern), file: file || EMPTY };
});
const drops = list("QLET_VARIANT_DROP").map((item) => {
  const [source, line] = item.split("::");
  return { source: new RegExp(source), line: new RegExp(line) };
});

const dropLines = (code: string, id: string) => {
  const rules = drops.filter((d) => d.source.test(id));
  if (rules.length === 0) return code;
  return code
    .split("\n")
    .filter((l) => !rules.some((r) => r.line.test(l)))
    .join("\n");
};

// Tailwind reads the style sheets a sheet imports from the disk itself, past
// Vite's transforms: the page's own imported sheets are inlined here, each cut
// by the drop rules of its own path.
const LOCAL_IMPORT = /^@import\s+"(\.[^"]+\.css)";\s*$/;
const inlineLocalImports = (code: string, id: string): string =>
  dropLines(code, id)
    .split("\n")
    .map((line) => {
      const local = LOCAL_IMPORT.exec(line);
      if (!local) return line;
      const path = resolve(dirname(id), local[1]);
      return inlineLocalImports(readFileSync(path, "utf8"), path);
    })
    .join("\n");

const variant: Plugin = {
  name: "qlet-page-variant",
  enforce: "pre",
  resolveId(source) {
    return replacements.find((r) => r.pattern.test(source))?.file ?? null;
  },
  load(id) {
    return id === EMPTY ? "" : null;
  },
  transform(code, id) {
    if (drops.length === 0) return null;
    return id.endsWith(".css") ? inlineLocalImports(code, id) : dropLines(code, id);
  },
};

// First in the list, so style sheets are cut before Tailwind compiles them.
export default mergeConfig(defineConfig({ plugins: [variant] }), base);
