// Signing in through the service's API, as the sign-in screen would.

import { latestCode } from "./codes";
import type { RunningServer } from "./server";

export interface SignedIn {
  token: string;
  /** What the page keeps under "qlet.email". */
  identifier: string;
  deviceId: string;
}

let counter = 0;

/** A fresh e-mail address for each call, so tests never share an account. */
export function uniqueEmail(prefix = "user"): string {
  return `${prefix}-${process.pid}-${Date.now().toString(36)}-${++counter}@example.com`;
}

async function post(server: RunningServer, path: string, body: unknown): Promise<unknown> {
  const response = await fetch(server.url + path, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

/** Requests a code for the address, reads it from the dev-codes file and signs in with it. */
export async function signInByEmail(server: RunningServer, email = uniqueEmail()): Promise<SignedIn> {
  await post(server, "/api/auth/code", { kind: "email", target: email, purpose: "login" });
  const code = await latestCode(server.devCodesFile, email, "login");
  const deviceId = "web-e2e" + String(++counter).padStart(5, "0").slice(-5);
  const answer = (await post(server, "/api/auth/login-code", {
    kind: "email",
    target: email,
    code,
    agree: true,
    deviceId,
    deviceName: "Web",
  })) as { token?: { token?: string } };
  const token = answer?.token?.token;
  if (!token) throw new Error("login-code answered without a token: " + JSON.stringify(answer));
  return { token, identifier: email, deviceId };
}
