// Signing in through the service's API, as the sign-in screen would.

import { api } from "./api";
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

/** A fresh mainland mobile number for each call. */
export function uniquePhone(): string {
  return "139" + String((process.pid * 7919 + Date.now() + ++counter) % 1e8).padStart(8, "0");
}

async function signInWithCode(server: RunningServer, kind: "email" | "phone", target: string): Promise<SignedIn> {
  await post(server, "/api/auth/code", { kind, target, purpose: "login" });
  const code = await latestCode(server.devCodesFile, target, "login");
  const deviceId = "web-e2e" + String(++counter).padStart(5, "0").slice(-5);
  const answer = (await post(server, "/api/auth/login-code", {
    kind,
    target,
    code,
    agree: true,
    deviceId,
    deviceName: "Web",
  })) as { token?: { token?: string } };
  const token = answer?.token?.token;
  if (!token) throw new Error("login-code answered without a token: " + JSON.stringify(answer));
  return { token, identifier: kind === "phone" ? "+86" + target : target, deviceId };
}

/** Requests a code for the address, reads it from the dev-codes file and signs in with it. */
export function signInByEmail(server: RunningServer, email = uniqueEmail()): Promise<SignedIn> {
  return signInWithCode(server, "email", email);
}

/** The same by SMS code for a phone number (11 digits). */
export function signInByPhone(server: RunningServer, phone = uniquePhone()): Promise<SignedIn> {
  return signInWithCode(server, "phone", phone);
}

/** Passes the identity check for this session with a code sent to `target`. */
export async function verifySession(server: RunningServer, who: SignedIn, kind: "email" | "phone", target: string): Promise<void> {
  await api(server, who, "POST", "/api/auth/code", { kind, target, purpose: "verify" });
  const code = await latestCode(server.devCodesFile, target, "verify");
  await api(server, who, "POST", "/api/me/verify", { kind, target, code });
}
