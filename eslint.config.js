// Lint for the page, its tests, the benchmarks' page code and the tool scripts:
// the rules the code keeps, so a slip shows in the test command.
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default defineConfig(
  // The host and the service are C++; the bridge script is the host's and ships as it is.
  { ignores: ["build/**", "build-*/**", "**/dist/**", "node_modules/**", "src/**", "server/**", "docs/**"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    // The hooks' rules and the React checks that hold without the React Compiler (the page
    // does not use it): not the compiler's own (memoization it could not keep, libraries it
    // cannot see into), nor refs-in-render and set-state-in-effect, which a few views do on purpose.
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "react-hooks/static-components": "error",
      "react-hooks/use-memo": "error",
      "react-hooks/void-use-memo": "error",
      "react-hooks/immutability": "error",
      "react-hooks/globals": "error",
      "react-hooks/purity": "error",
      "react-hooks/set-state-in-render": "error",
      "react-hooks/error-boundaries": "error",
      "react-hooks/unsupported-syntax": "error",
    },
  },
  {
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      eqeqeq: ["error", "always"],
      "no-var": "error",
      "prefer-const": "error",
      "object-shorthand": "error",
      "no-else-return": "error",
      "no-useless-rename": "error",
      "no-duplicate-imports": "error",
      "no-throw-literal": "error",
      "no-param-reassign": "error",
      "dot-notation": "error",
      "@typescript-eslint/consistent-type-imports": ["error", { fixStyle: "inline-type-imports" }],
      "@typescript-eslint/no-import-type-side-effects": "error",
      "@typescript-eslint/array-type": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrors: "none" }],
    },
  },
  // Node scripts (the tools, the benchmark drivers, the configs).
  { files: ["**/*.{js,mjs}", "*.config.ts"], languageOptions: { globals: globals.node } },
  // The benchmark drivers hand functions to the page they drive.
  { files: ["bench/**/*.mjs"], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
  // The anchor hosts' page.
  { files: ["bench/host/empty-page/*.js"], languageOptions: { globals: globals.browser } },
);
