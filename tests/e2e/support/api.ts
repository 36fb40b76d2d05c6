// Talking to the reference service directly, as a signed-in account.

import { expect } from "vitest";
import type { SignedIn } from "./auth";
import type { RunningServer } from "./server";

const WAIT = { timeout: 20000, interval: 100 };

export async function api<T = unknown>(server: RunningServer, account: SignedIn, method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(server.url + path, {
    method,
    headers: { "content-type": "application/json", authorization: "Bearer " + account.token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${path}: HTTP ${response.status} ${text}`);
  return (text ? JSON.parse(text) : null) as T;
}

export interface Stored {
  id: string;
  content: string;
  state: string;
  category?: string;
  tags: string[];
  summary?: string;
  mergeGroupId?: string;
}

export async function fragmentOf(server: RunningServer, account: SignedIn, id: string): Promise<Stored | undefined> {
  const list = await api<Stored[]>(server, account, "GET", "/api/fragments?limit=2000");
  return list.find((f) => f.id === id);
}

let n = 0;
/** Captures through the API and waits until the service has organised it. */
export async function captured(server: RunningServer, account: SignedIn, content: string, capturedAt = new Date().toISOString()): Promise<Stored> {
  const { fragment } = await api<{ fragment: Stored }>(server, account, "POST", "/api/fragments", {
    content,
    channel: "hotkey",
    clientId: `e2e-${process.pid}-${++n}`,
    capturedAt,
  });
  await expect.poll(async () => (await fragmentOf(server, account, fragment.id))?.state, WAIT).toBe("ready");
  return (await fragmentOf(server, account, fragment.id))!;
}
