// Seeds an account of the reference service for the host benchmark: signs in
// through the development codes file, captures N realistic notes spread over
// the past days (the stream benchmarks' fixtures) and waits until the service
// has organised them. Prints {"email", "token"}.
//
//   node bench/host/seed.mjs BASE_URL CODES_FILE [N]
import { readFileSync } from "node:fs";
import { makeFragments } from "../views/fixtures.mjs";

const [base, codesFile, count = "2000"] = process.argv.slice(2);
const email = "bench-host@example.com";
let token = null;

async function api(method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`${method} ${path}: HTTP ${res.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

await api("POST", "/api/auth/code", { kind: "email", target: email, purpose: "login" });
let code = null;
for (let i = 0; i < 50 && !code; i++, await sleep(100)) {
  const lines = readFileSync(codesFile, "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l));
  code = lines.filter((l) => l.target === email).at(-1)?.code ?? null;
}
if (!code) throw new Error("no sign-in code in " + codesFile);
const login = await api("POST", "/api/auth/login-code", { kind: "email", target: email, code, agree: true, deviceId: "web-bench001", deviceName: "bench" });
token = login.token.token;

const notes = makeFragments(Number(count), 40);
for (let i = 0; i < notes.length; i += 20) {
  await Promise.all(
    notes.slice(i, i + 20).map((f) => api("POST", "/api/fragments", { clientId: `bench-${f.id}`, content: f.content, capturedAt: f.capturedAt, channel: "hotkey" })),
  );
}
// Organised when no fragment is still being processed.
for (let i = 0; ; i++) {
  const { puts } = await api("GET", "/api/sync?since=0");
  const waiting = puts.filter((f) => f.state === "processing").length;
  if (!waiting) break;
  if (i > 600) throw new Error(`${waiting} fragments still processing`);
  await sleep(500);
}
console.log(JSON.stringify({ email, token }));
