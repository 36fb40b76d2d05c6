// A small organised collection served by the fake service the way the full
// refresh reads it, so a screen's change can be followed by a real refresh.

import type { Entity, EntityHistory, Folder, Fragment, Memo, Topic } from "../../data/records";
import { store, refill } from "../../data/store";
import type { FakeService } from "../../data/testing/fake-service";

export interface Collection {
  fragments: Fragment[];
  topics: Topic[];
  folders: Folder[];
  entities: Entity[];
  memos: Memo[];
  histories: Record<string, EntityHistory>;
}

export function collection(over: Partial<Collection> = {}): Collection {
  return { fragments: [], topics: [], folders: [], entities: [], memos: [], histories: {}, ...over };
}

/** Serves `state` (read at each request, so a test can change it) and fills the store from it. */
export function serveCollection(svc: FakeService, state: Collection): void {
  svc
    .on("GET /api/fragments", () => ({ body: state.fragments }))
    .on("GET /api/topics", () => ({ body: state.topics }))
    .on("GET /api/folders", () => ({ body: state.folders }))
    .on("GET /api/entities", () => ({ body: state.entities }))
    .on("GET /api/memos", () => ({ body: state.memos }))
    .on("GET /api/digests", { body: [] })
    .on("GET /api/insights", { body: { enabled: false, items: [] } })
    .on("GET /api/usage", { body: {} });
  for (const [id, history] of Object.entries(state.histories)) svc.on(`GET /api/entities/${id}/history`, { body: history });
  refill(store.fragments, state.fragments);
  refill(store.topics, state.topics);
  refill(store.folders, state.folders);
  refill(store.entities, state.entities);
  refill(store.memos, state.memos);
  store.entityHistories.clear();
  for (const [id, history] of Object.entries(state.histories)) store.entityHistories.set(id, history);
}

export function topicRecord(id: string, name: string, over: Partial<Topic> = {}): Topic {
  return { id, name, memberCount: 0, nameUserEdited: false, namingBasis: [], lastActiveAt: new Date().toISOString(), events: [], ...over };
}
