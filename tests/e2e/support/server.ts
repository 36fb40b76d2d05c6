// Starts the reference service for one test file: a free loopback port, a
// temporary data directory, development mode with codes written to a file.

import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

export interface ServerOptions {
  /** Serve the page build at / (default: $QLET_WEB_UI when set). Pass null for none. */
  ui?: string | null;
  processDelayMs?: number;
  deepDelayMs?: number;
  extraArgs?: string[];
}

export interface RunningServer {
  /** Base address, e.g. http://127.0.0.1:40123 (no trailing slash). */
  url: string;
  port: number;
  dataDir: string;
  devCodesFile: string;
  process: ChildProcess;
  /** Output on standard error so far (one line per request), for failure messages. */
  log(): string;
  /** The next `times` requests to METHOD path answer `status`. */
  injectFault(fault: { method: string; path: string; status: number; times?: number }): Promise<void>;
  stop(): Promise<void>;
}

const START_TIMEOUT_MS = 15000;

export function serverBinary(): string {
  const bin = process.env.QLET_SERVER_BIN;
  if (!bin) throw new Error("QLET_SERVER_BIN is not set: run the suite through scripts/test.sh or export it");
  return bin;
}

/**
 * With QLET_TEST_POSTGRES ("postgresql://USER@HOST:PORT", the test command's
 * throwaway cluster) each server gets a new database there, dropped at stop.
 */
function postgresDatabase(): { args: string[]; drop(): void } {
  const base = process.env.QLET_TEST_POSTGRES;
  if (!base) return { args: [], drop() {} };
  const name = "qlet_e2e_" + randomBytes(8).toString("hex");
  const sql = (statement: string) => execFileSync("psql", ["-qAt", "-d", base + "/postgres", "-c", statement]);
  sql(`CREATE DATABASE ${name}`);
  return { args: ["--database", `${base}/${name}`], drop: () => sql(`DROP DATABASE IF EXISTS ${name} WITH (FORCE)`) };
}

export async function startServer(options: ServerOptions = {}): Promise<RunningServer> {
  const dataDir = mkdtempSync(join(tmpdir(), "qlet-e2e-"));
  const database = postgresDatabase();
  const devCodesFile = join(dataDir, "dev-codes.jsonl");
  const ui = options.ui === undefined ? process.env.QLET_WEB_UI : options.ui;
  const args = [
    "--port", "0",
    "--data", dataDir,
    "--dev",
    "--dev-codes", devCodesFile,
    ...database.args,
    "--process-delay-ms", String(options.processDelayMs ?? 200),
    "--deep-delay-ms", String(options.deepDelayMs ?? 400),
    ...(ui ? ["--ui", ui] : []),
    ...(options.extraArgs ?? []),
  ];
  const child = spawn(serverBinary(), args, { stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr!.on("data", (chunk) => {
    stderr += chunk;
  });

  const address = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("quillet-server did not start in time\n" + stderr)), START_TIMEOUT_MS);
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", (line) => {
      clearTimeout(timer);
      const m = /listening on (\S+):(\d+)/.exec(line);
      if (m) resolve(`${m[1]}:${m[2]}`);
      else reject(new Error("unexpected first line from quillet-server: " + line));
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`quillet-server exited with ${code}\n${stderr}`));
    });
  });
  const url = "http://" + address;
  const port = Number(address.split(":").pop());

  let stopped: Promise<void> | null = null;
  return {
    url,
    port,
    dataDir,
    devCodesFile,
    process: child,
    log: () => stderr,
    async injectFault(fault) {
      const response = await fetch(url + "/dev/faults", {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ times: 1, ...fault }),
      });
      if (!response.ok) throw new Error(`fault injection failed: HTTP ${response.status} ${await response.text()}`);
    },
    stop() {
      stopped ??= new Promise<void>((resolve) => {
        const done = () => {
          rmSync(dataDir, { recursive: true, force: true });
          database.drop();
          resolve();
        };
        if (child.exitCode !== null || child.signalCode !== null) return done();
        const kill = setTimeout(() => child.kill("SIGKILL"), 5000);
        child.once("exit", () => {
          clearTimeout(kill);
          done();
        });
        child.kill("SIGTERM");
      });
      return stopped;
    },
  };
}
