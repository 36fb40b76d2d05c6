// The import-direction check on small page trees: what it lets through and what it stops.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterEach, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { findBadImports } from "./check-imports.mjs";

const checker = fileURLToPath(new URL("./check-imports.mjs", import.meta.url));
const trees = [];

/** A page tree from { "path/in/ui": "text" }, with every file an import may name present. */
function tree(files) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "page-imports-"));
  trees.push(root);
  const base = {
    "app/main.tsx": 'import { AppRoot } from "./AppRoot";\n',
    "app/AppRoot.tsx": "export const AppRoot = 1;\n",
    "views/Stream.tsx": "export const Stream = 1;\n",
    "account/SignIn.tsx": "export const SignIn = 1;\n",
    "capture/CaptureRoot.tsx": "export const CaptureRoot = 1;\n",
    "shared/icons.tsx": "export const Icon = 1;\n",
    "data/store.ts": "export const store = 1;\n",
    "styles/app.css": "body {}\n",
    "test-setup.ts": "export {};\n",
  };
  for (const [rel, text] of Object.entries({ ...base, ...files })) {
    const file = path.join(root, rel);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
  }
  return root;
}

afterEach(() => {
  for (const root of trees.splice(0)) fs.rmSync(root, { recursive: true, force: true });
});

describe("imports the direction allows", () => {
  const allowed = [
    ["app reaches every area", "app/AppRoot.tsx", 'import { Stream } from "../views/Stream";\nimport { SignIn } from "../account/SignIn";\nimport { CaptureRoot } from "../capture/CaptureRoot";\n'],
    ["an area reaches shared and data", "views/Card.tsx", 'import { Icon } from "../shared/icons";\nimport { store } from "../data/store";\n'],
    ["shared reaches data", "shared/render.ts", 'import type { store } from "../data/store";\n'],
    ["a folder reaches itself, nested", "capture/composer/Composer.tsx", 'import { CaptureRoot } from "../CaptureRoot";\n'],
    ["anyone reaches the stylesheets", "data/boot.ts", 'import "../styles/app.css";\n'],
    ["a test reaches a fixture outside the page", "shared/render.test.ts", 'import payloads from "../../corpora/xss.json";\n'],
    ["packages are not the page's folders", "data/host.ts", 'import { useState } from "react";\nimport x from "@scope/views";\n'],
    ["the top of ui reaches anything", "test-setup.ts", 'import { AppRoot } from "./app/AppRoot";\n'],
  ];
  for (const [name, file, text] of allowed) {
    it(name, () => assert.deepEqual(findBadImports(tree({ [file]: text })), []));
  }
});

describe("imports against the direction", () => {
  // [case, file, text, specifier reported, kind of fault]
  const faults = [
    ["shared back into an area", "shared/SkyBackdrop.tsx", 'import { Stream } from "../views/Stream";\n', "../views/Stream", /^back import/],
    ["data back into shared", "data/sync.ts", 'import { Icon } from "../shared/icons";\n', "../shared/icons", /^back import/],
    ["an area back into app", "views/Shell.tsx", 'import { AppRoot } from "../app/AppRoot";\n', "../app/AppRoot", /^back import/],
    ["data to the top of ui", "data/boot.ts", 'import "../test-setup";\n', "../test-setup", /^back import/],
    ["views across to capture", "views/Stream.tsx", 'import { CaptureRoot } from "../capture/CaptureRoot";\n', "../capture/CaptureRoot", /^sideways import/],
    ["account across to views", "account/SignIn.tsx", 'import { Stream } from "../views/Stream";\n', "../views/Stream", /^sideways import/],
    ["a re-export", "shared/index.ts", 'export { Stream } from "../views/Stream";\n', "../views/Stream", /^back import/],
    ["a dynamic import", "data/lazy.ts", 'const m = () => import("../views/Stream");\n', "../views/Stream", /^back import/],
    ["a test's module mock", "shared/icons.test.tsx", 'vi.mock("../capture/CaptureRoot", () => ({}));\n', "../capture/CaptureRoot", /^back import/],
    ["an import spread over lines", "shared/render.ts", 'import {\n  Stream,\n} from "../views/Stream";\n', "../views/Stream", /^back import/],
    ["a stylesheet's @import", "shared/sheets.css", '@import "../capture/capture.css";\n', "../capture/capture.css", /^back import/],
    ["deep inside a folder", "shared/paste/deep/x.ts", 'import { SignIn } from "../../../account/SignIn";\n', "../../../account/SignIn", /^back import/],
    ["a folder outside the layering", "views/Stream.tsx", 'import { x } from "../settings/x";\n', "../settings/x", /not one of the page's folders/],
  ];
  for (const [name, file, text, spec, reason] of faults) {
    it(name, () => {
      const found = findBadImports(tree({ [file]: text }));
      assert.equal(found.length, 1, JSON.stringify(found));
      assert.equal(found[0].file, file.split("/").join(path.sep));
      assert.equal(found[0].spec, spec);
      assert.match(found[0].reason, reason);
    });
  }

  it("reports the line of each bad import in a file", () => {
    const text = 'import { store } from "../data/store";\n\nimport { Stream } from "../views/Stream";\nimport { SignIn } from "../account/SignIn";\n';
    const found = findBadImports(tree({ "shared/mixed.ts": text }));
    assert.deepEqual(found.map((f) => [f.line, f.spec]), [[3, "../views/Stream"], [4, "../account/SignIn"]]);
  });

  it("names a new top-level folder that has no place in the layering", () => {
    const found = findBadImports(tree({ "settings/Panel.tsx": 'import { Icon } from "../shared/icons";\n' }));
    assert.equal(found.length, 1);
    assert.match(found[0].reason, /^settings\/ is not one of the page's folders/);
  });

  it("fails the command and names the file, and passes once the import is gone", () => {
    const root = tree({ "shared/SkyBackdrop.tsx": 'import { Stream } from "../views/Stream";\n' });
    assert.throws(
      () => execFileSync(process.execPath, [checker, root], { stdio: "pipe" }),
      (err) => err.status === 1 && /shared\/SkyBackdrop\.tsx:1: "\.\.\/views\/Stream" — back import/.test(String(err.stderr)),
    );
    fs.writeFileSync(path.join(root, "shared/SkyBackdrop.tsx"), 'import { Icon } from "./icons";\n');
    execFileSync(process.execPath, [checker, root], { stdio: "pipe" });
  });
});
