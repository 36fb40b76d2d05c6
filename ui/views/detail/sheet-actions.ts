// What the sheets do to a fragment: each change goes to the service, and the
// record the service answers with is merged into the store's own record.

import { createMemo } from "../../data/processing";
import { deleteLocal } from "../../data/outbox";
import { requestSync } from "../../data/page-events";
import { isPlaceholderId, type Fragment, type Memo } from "../../data/records";
import { archiveFragment, correctFragment, deleteFragment, splitMergeGroup, type Correction } from "../../data/service";
import { store } from "../../data/store";
import { publish } from "../../data/sync-status";
import { memoWhat } from "./detail-model";

/** Copies an answered record over the store's record of the same id. */
function mergeIntoStore(incoming: Fragment | undefined | null): void {
  if (!incoming || typeof incoming.id !== "string") return;
  const existing = store.fragmentById(incoming.id);
  if (existing) Object.assign(existing, incoming);
}

/** Sends a correction; true once the corrected record is in the store. Failures are silent. */
export async function sendCorrection(fragment: Fragment, correction: Correction): Promise<boolean> {
  try {
    const corrected = await correctFragment(fragment.id, correction);
    if (!corrected || typeof corrected !== "object") return false;
    mergeIntoStore(corrected);
    publish({ kind: "ok" });
    return true;
  } catch {
    return false;
  }
}

/**
 * Hangs the fragment up as a memo without a date; a returned memo joins the
 * store's memos. The wide sheet also tells the service the memo was wanted.
 */
export async function hangUp(fragment: Fragment, confirmReminder: boolean): Promise<Memo | null> {
  const what = memoWhat(fragment);
  const memo = await createMemo({ fragmentId: fragment.id, at: null, what });
  if (memo) {
    store.memos.push(memo);
    publish({ kind: "ok" });
  }
  if (confirmReminder) await correctFragment(fragment.id, { field: "reminder-accept", note: what }).catch(() => {});
  return memo;
}

/**
 * Removes the fragment. A placeholder only leaves the outbox; a stored one
 * leaves the store at once and is then deleted on the service, and a failed
 * deletion asks for a sync, which brings it back if the service kept it.
 */
export function deleteFromSheet(fragment: Fragment): void {
  if (isPlaceholderId(fragment.id)) {
    deleteLocal(fragment.id);
    return;
  }
  const at = store.fragments.findIndex((f) => f.id === fragment.id);
  if (at >= 0) store.fragments.splice(at, 1);
  publish({ kind: "ok" });
  deleteFragment(fragment.id).catch(() => requestSync());
}

/** Archives or brings back; true when the service confirmed it. */
export async function setArchived(fragmentId: string, archived: boolean): Promise<boolean> {
  try {
    mergeIntoStore(await archiveFragment(fragmentId, archived));
    publish({ kind: "ok" });
    return true;
  } catch {
    return false;
  }
}

/** Splits the merge group on the service; true when it confirmed, with the members' new records merged. */
export async function splitGroup(fragment: Fragment): Promise<boolean> {
  try {
    for (const member of await splitMergeGroup(fragment.id)) mergeIntoStore(member);
    publish({ kind: "ok" });
    return true;
  } catch {
    return false;
  }
}
