// The only road from the page to the service: base address, sign-in token,
// per-call time-outs, error values, and one typed function per endpoint.

import { SERVICE_BASE_URL } from "./config";
import { hasHostBridge } from "./host";
import { Keys, LocalStore } from "./local-store";
import { requestSync } from "./page-events";
import type {
  AccountSettings,
  CombItem,
  Digest,
  Entity,
  EntityHistory,
  Folder,
  Fragment,
  Insight,
  Memo,
  OutboxEntry,
  Reminder,
  Thought,
  Topic,
  TopicBrief,
  Usage,
} from "./records";

export const TIMEOUT_TEXT = "连接超时，请检查网络后重试";
export const NOT_SIGNED_IN_TEXT = "未登录";

export class ServiceError extends Error {
  readonly status?: number;
  readonly needVerify: boolean;

  constructor(message: string, status?: number, needVerify = false) {
    super(message);
    this.name = "ServiceError";
    this.status = status;
    this.needVerify = needVerify;
  }
}

// ---- base address and identity ------------------------------------------

let baseUrl = withoutTrailingSlash(SERVICE_BASE_URL);

function withoutTrailingSlash(url: string): string {
  return url.replace(/\/+$/, "");
}

/** Points the client at another service (scripts and tests that start their own). */
export function setServiceBaseUrl(url: string): void {
  baseUrl = withoutTrailingSlash(url);
}

export function serviceUrl(path: string): string {
  return baseUrl + path;
}

/** Ids inserted into paths; a well-formed id comes out unchanged. */
const seg = encodeURIComponent;

// Identity values are read at every use, never kept in memory: another
// window of the program may have signed in or out meanwhile.
export function storedToken(): string | null {
  return LocalStore.get(Keys.token) || null;
}

export function accountIdentifier(): string {
  return LocalStore.get(Keys.email) ?? "";
}

export function randomBase36(length: number): string {
  const bytes = crypto.getRandomValues(new Uint8Array(length));
  let out = "";
  for (const b of bytes) out += (b % 36).toString(36);
  return out;
}

/** This installation's device id, made once and reused. */
export function ensureDeviceId(): string {
  const existing = LocalStore.get(Keys.device);
  if (existing) return existing;
  const id = "web-" + randomBase36(8);
  LocalStore.set(Keys.device, id);
  return id;
}

/** The desktop program names the system it runs on; a browser is "Web". */
export function deviceName(): "Android" | "Mac" | "Linux" | "Windows" | "Web" {
  const agent = globalThis.navigator?.userAgent ?? "";
  if (/android/i.test(agent)) return "Android";
  if (!hasHostBridge()) return "Web";
  if (/Macintosh|Mac OS X/.test(agent)) return "Mac";
  if (/Windows/.test(agent)) return "Windows";
  return "Linux";
}

function authHeader(headers: Record<string, string>): Record<string, string> {
  const token = storedToken();
  if (token) headers.authorization = "Bearer " + token;
  return headers;
}

export function bearerHeaders(contentType?: string): Record<string, string> {
  return authHeader(contentType ? { "content-type": contentType } : {});
}

function errorText(body: unknown, status: number): string {
  const error = (body as { error?: unknown } | null)?.error;
  return typeof error === "string" && error ? error : "HTTP " + status;
}

function parseOrNull(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** Runs fetch with an abort timer; `timedOut` tells a timer abort from any other failure. */
function timedFetch(url: string, init: RequestInit, timeoutMs?: number) {
  if (!timeoutMs) return { response: fetch(url, init), timedOut: () => false, stop: () => {} };
  const controller = new AbortController();
  let fired = false;
  const timer = setTimeout(() => {
    fired = true;
    controller.abort();
  }, timeoutMs);
  return {
    response: fetch(url, { ...init, signal: controller.signal }),
    timedOut: () => fired,
    stop: () => clearTimeout(timer),
  };
}

// ---- the general request ------------------------------------------------

/**
 * Sends one JSON request. The time-out covers the wait for the response head
 * only; reading the body is not timed.
 */
export async function requestJson<T = unknown>(
  method: string,
  path: string,
  body?: unknown,
  timeoutMs?: number,
): Promise<T> {
  const call = timedFetch(
    serviceUrl(path),
    {
      method,
      headers: bearerHeaders("application/json"),
      body: body === undefined ? undefined : JSON.stringify(body),
    },
    timeoutMs,
  );
  let response: Response;
  try {
    response = await call.response;
  } catch (error) {
    if (call.timedOut()) throw new ServiceError(TIMEOUT_TEXT);
    throw error;
  } finally {
    call.stop();
  }
  const text = await response.text();
  if (!response.ok) {
    // An error page that is not JSON (a proxy's, say) still fails with its status.
    const parsed = parseOrNull(text);
    throw new ServiceError(
      errorText(parsed, response.status),
      response.status,
      (parsed as { needVerify?: unknown } | null)?.needVerify === true,
    );
  }
  // An empty success body (204 and the like) carries nothing to read.
  return (text.trim() === "" ? null : JSON.parse(text)) as T;
}

async function withSync<T>(request: Promise<T>): Promise<T> {
  const result = await request;
  requestSync();
  return result;
}

// ---- capture send -------------------------------------------------------

export type CaptureResult =
  | { ok: true; fragment: Fragment; reminder: unknown; duplicate: boolean }
  | { ok: false; reason: "auth" | "rejected" | "network" | "deleted"; error: string };

export const CAPTURE_TIMEOUT_MS = 60000;

/** Sends one queued capture; never raises. */
export async function sendCapture(entry: OutboxEntry): Promise<CaptureResult> {
  if (!storedToken()) return { ok: false, reason: "auth", error: NOT_SIGNED_IN_TEXT };
  const body: Record<string, unknown> = {
    content: entry.content,
    channel: entry.channel ?? "hotkey",
    clientId: entry.clientId,
    capturedAt: entry.capturedAt,
  };
  if (entry.mediaIds?.length) body.attachments = entry.mediaIds;
  if (entry.sourceApp) body.sourceApp = entry.sourceApp;
  const call = timedFetch(
    serviceUrl("/api/fragments"),
    { method: "POST", headers: bearerHeaders("application/json"), body: JSON.stringify(body) },
    CAPTURE_TIMEOUT_MS,
  );
  try {
    const response = await call.response;
    const parsed = (parseOrNull(await response.text()) ?? {}) as Record<string, unknown>;
    const fragment = parsed.fragment;
    if (response.ok && fragment && typeof fragment === "object") {
      return { ok: true, fragment: fragment as Fragment, reminder: parsed.reminder ?? null, duplicate: !!parsed.duplicate };
    }
    const error = errorText(parsed, response.status);
    const status = response.status;
    if (status === 401) return { ok: false, reason: "auth", error };
    // The capture was stored once and deleted since: it must not come back.
    if (status === 410) return { ok: false, reason: "deleted", error };
    if (status >= 400 && status < 500 && status !== 408 && status !== 429) return { ok: false, reason: "rejected", error };
    return { ok: false, reason: "network", error };
  } catch (failure) {
    const error = call.timedOut() ? TIMEOUT_TEXT : failure instanceof Error ? failure.message : String(failure);
    return { ok: false, reason: "network", error };
  } finally {
    call.stop();
  }
}

// ---- sync and collections -----------------------------------------------

export interface DeltaResponse {
  reset?: boolean;
  puts?: Fragment[];
  dels?: string[];
  colls?: {
    topics?: Topic[];
    folders?: Folder[];
    entities?: Entity[];
    digests?: Digest[];
    insights?: InsightsAnswer;
    usage?: Usage;
    memos?: Memo[];
    settings?: Partial<AccountSettings>;
  };
  rev?: number;
}

export interface InsightsAnswer {
  enabled?: boolean;
  items?: Insight[];
}

export interface PendingAnswer {
  fragments?: Fragment[];
  reminders?: Reminder[];
}

const COLLECTION_TIMEOUT_MS = 8000;
const get = <T>(path: string, timeoutMs?: number) => requestJson<T>("GET", path, undefined, timeoutMs);

export const fetchDelta = (since: number) => get<DeltaResponse>(`/api/sync?since=${since}`, 12000);
export const fetchFragments = () => get<Fragment[]>("/api/fragments?limit=2000", COLLECTION_TIMEOUT_MS);
export const fetchTopics = () => get<Topic[]>("/api/topics", COLLECTION_TIMEOUT_MS);
export const fetchFolders = () => get<Folder[]>("/api/folders", COLLECTION_TIMEOUT_MS);
export const fetchEntities = () => get<Entity[]>("/api/entities", COLLECTION_TIMEOUT_MS);
export const fetchEntityHistory = (id: string) =>
  get<EntityHistory>(`/api/entities/${seg(id)}/history`, COLLECTION_TIMEOUT_MS);
export const fetchDigests = () => get<Digest[]>("/api/digests", COLLECTION_TIMEOUT_MS);
export const fetchInsights = () => get<InsightsAnswer>("/api/insights", COLLECTION_TIMEOUT_MS);
export const fetchUsage = () => get<Usage>("/api/usage", COLLECTION_TIMEOUT_MS);
export const fetchMemos = () => get<Memo[]>("/api/memos", COLLECTION_TIMEOUT_MS);
export const fetchPending = () => get<PendingAnswer>("/api/fragments/pending", COLLECTION_TIMEOUT_MS);

export const refreshMediaUrls = (ids: string[]) =>
  requestJson<{ items?: { id: string; url?: string | null }[] }>(
    "POST",
    "/api/media/refresh",
    { ids: ids.slice(0, 50) },
    COLLECTION_TIMEOUT_MS,
  );

// ---- fragments, comb, memos (each confirmed change asks for a sync) ------

export type Correction =
  | { field: "category" | "tag-add" | "tag-remove" | "entity-remove" | "summary"; oldValue?: string; newValue?: string }
  | { field: "reminder-accept" | "reminder-reject"; note: string };

const frag = (id: string) => `/api/fragments/${seg(id)}`;
const combItem = (id: string, itemId: string) => `${frag(id)}/comb/${seg(itemId)}`;

export const deleteFragment = (id: string) => withSync(requestJson<unknown>("DELETE", frag(id)));
export const correctFragment = (id: string, correction: Correction) =>
  withSync(requestJson<{ fragment: Fragment }>("POST", `${frag(id)}/corrections`, correction)).then((r) => r.fragment);
export const archiveFragment = (id: string, archived: boolean) =>
  withSync(requestJson<{ fragment: Fragment }>("POST", `${frag(id)}/archive`, { archived })).then((r) => r.fragment);
/** Splits the fragment's merge group: every member gets a group of its own and is never merged with the others again. */
export const splitMergeGroup = (id: string) =>
  withSync(requestJson<{ fragments?: Fragment[] }>("POST", `${frag(id)}/split`, {})).then((r) => r?.fragments ?? []);
export const fetchComb = (id: string) =>
  get<{ items?: CombItem[] }>(`${frag(id)}/comb`).then((r) => r?.items ?? []);
export const addCombItem = (
  id: string,
  item: { quoteStart: number; quoteEnd: number; quoteText: string } | { free: true; title: string },
) => withSync(requestJson<CombItem>("POST", `${frag(id)}/comb`, item));
export const updateCombItem = (
  id: string,
  itemId: string,
  change: { status: string } | { spawned: true } | { title: string },
) => withSync(requestJson<unknown>("POST", combItem(id, itemId), change));
export const deleteCombItem = (id: string, itemId: string) =>
  withSync(requestJson<unknown>("DELETE", combItem(id, itemId)));
export const addThought = (id: string, itemId: string, thought: { who: string; txt: string }) =>
  withSync(requestJson<Thought>("POST", `${combItem(id, itemId)}/thoughts`, thought));
export const deleteThought = (id: string, itemId: string, thoughtId: string) =>
  withSync(requestJson<unknown>("DELETE", `${combItem(id, itemId)}/thoughts/${seg(thoughtId)}`));
export const postMemo = (memo: { fragmentId?: string; at: string | null; what: string }) =>
  withSync(requestJson<Memo>("POST", "/api/memos", memo));
export const deleteMemoRequest = (id: string) => withSync(requestJson<unknown>("DELETE", `/api/memos/${seg(id)}`));

// ---- folders, topics, insights ------------------------------------------

/** Fire and forget, only when signed in; every failure is ignored. */
export function reportFolderUsage(id: string, kind: "view" | "open"): void {
  if (!storedToken()) return;
  requestJson("POST", `/api/folders/${seg(id)}/usage`, { kind }).catch(() => {});
}

const topic = (id: string) => `/api/topics/${seg(id)}`;
export const renameTopic = (id: string, name: string) => requestJson<unknown>("POST", `${topic(id)}/rename`, { name });
export const mergeTopic = (id: string, intoId: string) => requestJson<unknown>("POST", `${topic(id)}/merge`, { intoId });
export const undoTopicEvent = (id: string, eventIndex: number) =>
  requestJson<unknown>("POST", `${topic(id)}/undo`, { eventIndex });
export const fetchTopicBrief = (id: string, week: string) =>
  get<{ brief: TopicBrief | null; pending: boolean }>(`${topic(id)}/brief?week=${encodeURIComponent(week)}`);
/** The user's verdict on a possible duplicate: merge it into the entity, or keep the two apart. */
export const answerEntityMerge = (entityId: string, name: string, same: boolean) =>
  withSync(requestJson<unknown>("POST", `/api/entities/${seg(entityId)}/${same ? "merge" : "distinct"}`, { name }));
export const respondToDigest = (digestId: string, entryId: string, response: string) =>
  withSync(requestJson<unknown>("POST", `/api/digests/${seg(digestId)}/responses`, { entryId, response }));
/** Whether the service still writes the weekly digest. */
export const fetchDigestSubscription = () =>
  get<{ enabled?: boolean }>("/api/digests/subscription").then((r) => r?.enabled !== false);
export const setDigestSubscription = (enabled: boolean) =>
  withSync(requestJson<{ enabled?: boolean }>("POST", "/api/digests/subscription", { enabled })).then((r) => r?.enabled === true);
export const toggleInsights = (enabled: boolean) =>
  requestJson<{ items?: Insight[] }>("POST", "/api/insights/toggle", { enabled }).then((r) => r?.items ?? []);

/** The service's build time, or null on any failure. */
export const fetchAppVersion = () =>
  get<{ builtAt?: string }>("/api/app-version").then(
    (r) => (typeof r?.builtAt === "string" ? r.builtAt : null),
    () => null,
  );

let captchaAppId: Promise<string | null> | null = null;

/** Asked once per page; a failure counts as "no captcha" for every later caller too. */
export function captchaConfig(): Promise<string | null> {
  captchaAppId ??= get<{ appId?: string | null }>("/api/auth/captcha-config").then(
    (r) => (r?.appId ? String(r.appId) : null),
    () => null,
  );
  return captchaAppId;
}

// ---- sign-in and account ------------------------------------------------

export type IdentKind = "phone" | "email";

export const requestCode = (request: {
  kind: IdentKind;
  target: string;
  purpose: "login" | "bind" | "verify";
  ticket?: string;
  randstr?: string;
}) => requestJson<unknown>("POST", "/api/auth/code", request, 15000);

/** Keeps the sign-in: the token and the account identifier. */
export function storeSignIn(answer: { token?: { token?: unknown } } | null, identifier: string): void {
  const token = answer?.token?.token;
  if (typeof token !== "string" || !token) throw new ServiceError("登录失败：服务没有返回凭证");
  LocalStore.set(Keys.token, token);
  LocalStore.set(Keys.email, identifier);
}

/** The identifier kept for an account: the trimmed address, or "+86" and the digits. */
export function identifierFor(kind: IdentKind, target: string): string {
  return kind === "phone" ? "+86" + target.replace(/\D/g, "") : target.trim();
}

export async function loginWithPassword(email: string, password: string): Promise<void> {
  const trimmed = email.trim();
  const answer = await requestJson<{ token?: { token?: string } }>("POST", "/api/auth/login", {
    email: trimmed,
    password,
    deviceId: ensureDeviceId(),
    deviceName: "Web",
  });
  storeSignIn(answer, trimmed);
}

export async function loginWithCode(kind: IdentKind, target: string, code: string): Promise<{ isNew: boolean }> {
  const sent = kind === "phone" ? target.replace(/\D/g, "") : target.trim();
  const answer = await requestJson<{ token?: { token?: string }; isNew?: boolean }>("POST", "/api/auth/login-code", {
    kind,
    target: sent,
    code,
    agree: true,
    deviceId: ensureDeviceId(),
    deviceName: deviceName(),
  });
  storeSignIn(answer, identifierFor(kind, sent));
  return { isNew: answer?.isNew === true };
}

/** Forgets the sign-in at once; the service is told in the background. */
export function signOut(): void {
  if (storedToken()) {
    fetch(serviceUrl("/api/auth/logout"), { method: "POST", headers: bearerHeaders() }).catch(() => {});
  }
  LocalStore.remove(Keys.token);
  LocalStore.remove(Keys.email);
}

export interface Me {
  userId: string;
  createdAt: string;
  fragmentCount: number;
  hasPassword: boolean;
  idents: { kind: IdentKind; value: string; masked: string }[];
}

export interface Session {
  id: string;
  deviceName: string;
  lastSeenAt: string;
  current: boolean;
}

type IdentCheck = { kind: IdentKind; target: string; code: string };

export const fetchMe = () => get<Me>("/api/me");
export const verifyIdentity = (check: IdentCheck) => requestJson<unknown>("POST", "/api/me/verify", check, 10000);
export const bindIdent = (check: IdentCheck) => requestJson<unknown>("POST", "/api/me/bind", check);
export const unbindIdent = (kind: IdentKind) => requestJson<unknown>("DELETE", `/api/me/idents/${seg(kind)}`);
export const setPassword = (password: string) => requestJson<unknown>("POST", "/api/me/password", { password });
export const fetchSessions = () => get<Session[]>("/api/me/sessions");
export const revokeSession = (id: string) => requestJson<unknown>("DELETE", `/api/me/sessions/${seg(id)}`);
export const revokeOtherSessions = () => requestJson<unknown>("POST", "/api/me/sessions/revoke-others", {});
export const exportAccount = (format: "markdown" | "json") =>
  get<{ filename: string; content: string }>(`/api/me/export?format=${format}`);
export const deleteAccount = () => requestJson<unknown>("POST", "/api/me/delete", {}, 10000);

export type { AccountSettings };
export const fetchSettings = () => get<AccountSettings>("/api/me/settings");
export const saveSettings = (change: Partial<AccountSettings>) =>
  requestJson<AccountSettings>("POST", "/api/me/settings", change);

/** Every endpoint, for callers that prefer one handle. */
export const ServiceClient = {
  requestJson,
  sendCapture,
  fetchDelta,
  fetchFragments,
  fetchTopics,
  fetchFolders,
  fetchEntities,
  fetchEntityHistory,
  fetchDigests,
  fetchInsights,
  fetchUsage,
  fetchMemos,
  fetchPending,
  refreshMediaUrls,
  deleteFragment,
  correctFragment,
  archiveFragment,
  splitMergeGroup,
  fetchComb,
  addCombItem,
  updateCombItem,
  deleteCombItem,
  addThought,
  deleteThought,
  postMemo,
  deleteMemoRequest,
  reportFolderUsage,
  renameTopic,
  mergeTopic,
  undoTopicEvent,
  fetchTopicBrief,
  answerEntityMerge,
  respondToDigest,
  fetchDigestSubscription,
  setDigestSubscription,
  toggleInsights,
  fetchAppVersion,
  captchaConfig,
  requestCode,
  loginWithPassword,
  loginWithCode,
  signOut,
  fetchMe,
  verifyIdentity,
  bindIdent,
  unbindIdent,
  setPassword,
  fetchSessions,
  revokeSession,
  revokeOtherSessions,
  exportAccount,
  deleteAccount,
  fetchSettings,
  saveSettings,
} as const;
