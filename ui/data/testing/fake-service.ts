// A fake service at the network boundary: fetch is replaced by a router of
// "METHOD /path" handlers that records every request it sees.

import { vi } from "vitest";
import { setServiceBaseUrl } from "../service";
import { Keys, LocalStore } from "../local-store";

export interface SeenRequest {
  method: string;
  url: string;
  /** Path with query, as sent. */
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

export interface Reply {
  status?: number;
  body?: unknown;
  /** Sent as is instead of JSON. */
  raw?: string;
  /** The body arrives this many milliseconds after the head. */
  bodyDelayMs?: number;
}

type Handler = (request: SeenRequest) => Reply | Promise<Reply>;

export const BASE = "http://svc.test";

function abortError(): Error {
  return new DOMException("This operation was aborted", "AbortError");
}

function makeResponse(reply: Reply, signal?: AbortSignal | null): Response {
  const text = reply.raw ?? (reply.body === undefined ? "" : JSON.stringify(reply.body));
  const status = reply.status ?? 200;
  if (!reply.bodyDelayMs) return new Response(status === 204 ? null : text, { status });
  const delay = reply.bodyDelayMs;
  const stream = new ReadableStream<Uint8Array>({
    start(controller) {
      // Like a real transport, an abort while the body streams fails the read.
      const timer = setTimeout(() => {
        controller.enqueue(new TextEncoder().encode(text));
        controller.close();
      }, delay);
      signal?.addEventListener("abort", () => {
        clearTimeout(timer);
        controller.error(abortError());
      });
    },
  });
  return new Response(stream, { status });
}

/** A handler whose request never gets an answer (only the caller's abort ends it). */
export const never: Handler = () => new Promise<Reply>(() => {});

export function fakeService() {
  const routes = new Map<string, Handler>();
  const requests: SeenRequest[] = [];

  const fake = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(String(input));
    const method = (init.method ?? "GET").toUpperCase();
    const headers: Record<string, string> = {};
    new Headers(init.headers).forEach((value, key) => (headers[key] = value));
    let body: unknown = init.body;
    if (typeof init.body === "string") {
      try {
        body = JSON.parse(init.body);
      } catch {
        body = init.body;
      }
    }
    const request: SeenRequest = { method, url: String(input), path: url.pathname + url.search, headers, body };
    requests.push(request);
    const handler = routes.get(`${method} ${url.pathname}`);
    if (!handler) return makeResponse({ status: 404, body: { error: "no route " + url.pathname } });
    const signal = init.signal;
    if (signal?.aborted) throw abortError();
    const answer = Promise.resolve(handler(request));
    const reply = await (signal
      ? Promise.race([
          answer,
          new Promise<never>((_, reject) => signal.addEventListener("abort", () => reject(abortError()))),
        ])
      : answer);
    return makeResponse(reply, signal);
  });

  setServiceBaseUrl(BASE);
  vi.stubGlobal("fetch", fake);

  return {
    requests,
    fetch: fake,
    on(route: string, handler: Handler | Reply) {
      routes.set(route, typeof handler === "function" ? handler : () => handler);
      return this;
    },
    /** Requests to one route ("METHOD /path", query ignored). */
    to(route: string): SeenRequest[] {
      return requests.filter((r) => `${r.method} ${r.path.split("?")[0]}` === route);
    },
  };
}

export type FakeService = ReturnType<typeof fakeService>;

export function signIn(token = "tok-1", identifier = "a@example.com"): void {
  LocalStore.set(Keys.token, token);
  LocalStore.set(Keys.email, identifier);
}

/** Lets every settled promise run its continuations. */
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}
