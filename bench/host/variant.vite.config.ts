// The page build with parts taken out, for page_variants.sh: which part of
// the page costs the web process what. Two knobs, comma-separated lists:
//   QLET_VARIANT_REPLACE  IMPORT_RE=FILE: imports matching IMPORT_RE load FILE
//                         instead (no "=FILE": an empty style sheet)
//   QLET_VARIANT_DROP     SOURCE_RE::LINE_RE: lines matching LINE_RE are taken
//                         out of the sources whose path matches SOURCE_RE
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
    const rules = drops.filter((d) => d.source.test(id));
    if (rules.length === 0) return null;
    return code
      .split("\n")
      .filter((l) => !rules.some((r) => r.line.test(l)))
      .join("\n");
  },
};

// First in the list, so style sheets are cut before Tailwind compiles them.
export default mergeConfig(defineConfig({ plugins: [variant] }), base);
