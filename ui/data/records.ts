// Records of the page's working copy. Field names are the service's JSON
// names; every record keeps fields this client does not know about, so the
// index signatures are deliberate.

export type Extra = { [field: string]: unknown };

export interface Attachment extends Extra {
  id: string;
  kind: string;
  url: string | null;
}

export interface DeepReading extends Extra {
  title?: string;
  nature?: string;
  style?: string;
  memoSuppressed?: boolean;
}

export interface Fragment extends Extra {
  id: string;
  clientId?: string;
  content: string;
  contentHash: string;
  mediaType: string;
  capturedAt: string;
  ingestedAt: string;
  channel: string;
  sourceApp?: string;
  isTruncated: boolean;
  originalLength?: number;
  state: string;
  tags: string[];
  entityRefs: string[];
  aiGenerated: boolean;
  processLocation: string;
  modelVersion?: string;
  promptVersion?: string;
  attachments?: Attachment[];
  formatted?: string;
  title?: string;
  category?: string;
  categoryRaw?: string;
  summary?: string;
  contextDesc?: string;
  mergeGroupId?: string;
  deep?: DeepReading;
}

export interface TopicEvent extends Extra {
  type: string;
  at: string;
  prevName?: string;
  newName?: string;
  movedCount?: number;
  relatedTopicIds?: string[];
  undoable?: boolean;
}

export interface TopicBrief extends Extra {
  sentences: { text: string; fragIds: string[] }[];
  groups?: { name: string; fragIds: string[] }[];
  groupsSource?: string;
}

export interface Topic extends Extra {
  id: string;
  name: string;
  displayName?: string;
  memberCount: number;
  peakCount?: number;
  mountedFolderId?: string;
  nameUserEdited: boolean;
  namingBasis: string[];
  lastActiveAt: string;
  events: TopicEvent[];
  brief?: TopicBrief;
}

export interface Folder extends Extra {
  id: string;
  name: string;
  displayName: string;
  depth: number;
  parentId: string;
  usageScore: number;
  orderIndex: number;
  topicNames?: string[];
  recursiveCount: number;
}

export interface Entity extends Extra {
  id: string;
  displayName: string;
  type: string;
  mentionCount: number;
  lastMentionAt: string;
  aliases: string[];
  pendingMergeCandidates: { name: string; fragCount: number }[];
}

export interface EntityHistory extends Extra {
  gaps: { start: string; end: string; userTotalRecords: number }[];
  phases: {
    title: string;
    start: string;
    end: string;
    overviewSentences: { text: string; sourceFragIds: string[] }[];
  }[];
  generatedAt: string;
  modelVersion: string;
  nextRefreshWhen: string;
}

export interface DigestEntry extends Extra {
  /** The service's key for answering the entry; stable while the week grows. */
  id?: string;
  title: string;
  body: string;
  sourceFragIds: string[];
  responseOptions: string[];
  currentResponse: string;
  consumed: boolean;
}

export interface MoodCoord extends Extra {
  v: number;
  a: number;
  confidence: number;
}

export interface Digest extends Extra {
  id: string;
  periodStart: string;
  periodEnd: string;
  statsSummary: { total: number; byCategory: Record<string, number>; freshCount: number };
  moodCoord: MoodCoord;
  unsubscribeActionId: string;
  /** False once the user stopped the weekly digest. */
  subscribed?: boolean;
  entries: DigestEntry[];
}

/** The account's switches of the settings screen, kept on the service and sent by sync. */
export interface AccountSettings extends Extra {
  clipboard: "confirm" | "all" | "off";
  deliveryTime: "周一 08:00" | "周日 20:00";
  moodCover: boolean;
  /** Programs in front of which nothing is captured, matched by the window's program name. */
  blocklist: string[];
  /** Whether the service writes the weekly digest; the digest screen's unsubscribe turns it off. */
  weeklyDigest: boolean;
  /** The user's wall clock (local minus UTC, minutes): the digest arrives at the delivery time on it. */
  utcOffset: number;
}

export interface Insight extends Extra {
  id: string;
  body: string;
  sourceFragIds: string[];
  compareWindow: { start: string; end: string };
}

export interface Memo extends Extra {
  id: string;
  fragmentId?: string;
  at?: string | null;
  what: string;
}

export interface Usage extends Extra {
  period: string;
  byTask: { task: string; cost: number }[];
  limit: number;
  throttled: boolean;
  lastBatchLog: string;
}

export interface Thought extends Extra {
  id: string;
  who: string;
  txt: string;
}

export interface CombItem extends Extra {
  id: string;
  quoteStart?: number;
  quoteEnd?: number;
  quoteText?: string;
  free?: boolean;
  title?: string;
  status: string;
  spawned: boolean;
  thoughts: Thought[];
}

export interface OutboxEntry extends Extra {
  clientId: string;
  content: string;
  capturedAt: string;
  email: string;
  tries: number;
  mediaIds?: string[];
  /** How it was captured when not by the capture window ("clipboard"). */
  channel?: string;
  sourceApp?: string;
  lastError?: string;
  rejected?: string;
}

export interface SyncState {
  at: string;
  ok: boolean;
  error?: string;
}

export interface MemoAsk {
  fragmentId: string;
  at?: string | null;
  what: string;
}

export interface Reminder extends Extra {
  fragmentId: string;
  at?: string | null;
  what?: string;
  confidence?: string;
}

/** A fragment's memo is suppressed only when the deeper reading says exactly true. */
export function memoSuppressed(fragment: Fragment): boolean {
  return fragment.deep?.memoSuppressed === true;
}

export function fragmentStyle(fragment: Fragment): string | undefined {
  const style = fragment.deep?.style;
  return typeof style === "string" ? style : undefined;
}

export const PLACEHOLDER_PREFIX = "local-";

export function isPlaceholderId(id: string): boolean {
  return id.startsWith(PLACEHOLDER_PREFIX);
}
