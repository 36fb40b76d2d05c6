// Any view can open a fragment's sheet without a handler passed down to it:
// the window event carries the fragment id to whichever shell is showing.

import { useEffect } from "react";
import { PageEvent } from "../data/protocol";
import { useSyncStatus } from "../data/sync-status";
import { isPlaceholderId, type Fragment } from "../data/records";
import { store } from "../data/store";

/** Opens the detail sheet of a fragment (or of the fragment with that id). */
export function openFragment(target: Fragment | string): void {
  const id = typeof target === "string" ? target : target.id;
  window.dispatchEvent(new CustomEvent(PageEvent.openFragment, { detail: id }));
}

/** The shells listen with this. */
export function useOpenFragmentEvent(onOpen: (id: string) => void): void {
  useEffect(() => {
    const listener = (e: Event) => {
      const id = (e as CustomEvent).detail;
      if (typeof id === "string" && id) onOpen(id);
    };
    window.addEventListener(PageEvent.openFragment, listener);
    return () => window.removeEventListener(PageEvent.openFragment, listener);
  }, [onOpen]);
}

/**
 * The store's record for an opened id. A placeholder that the service has
 * since stored is found again by its client id, so the sheet stays open
 * across the swap.
 */
export function openedFragment(id: string | null): Fragment | null {
  if (!id) return null;
  const found = store.fragmentById(id);
  if (found || !isPlaceholderId(id)) return found ?? null;
  const clientId = id.slice("local-".length);
  return store.fragments.find((f) => f.clientId === clientId && !isPlaceholderId(f.id)) ?? null;
}

/**
 * The store's current record for a fragment a sheet shows, redrawn on every
 * broadcast: a full refresh replaces the records, so the object the sheet was
 * opened with may no longer be the one corrections and syncs change.
 */
export function useLiveFragment(fragment: Fragment): Fragment {
  useSyncStatus();
  return openedFragment(fragment.id) ?? fragment;
}

/**
 * What a sheet is keyed by: the capture, so the placeholder and the record the
 * service stored for it share one sheet (and its state), and any other
 * fragment gets a fresh one.
 */
export function sheetKey(fragment: Fragment): string {
  return fragment.clientId || fragment.id;
}
