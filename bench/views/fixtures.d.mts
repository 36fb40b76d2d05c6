import type { Fragment } from "../../ui/data/records";

export function makeFragment(i: number, capturedAt: string): Fragment;
export function makeFragments(n: number, perDay: number, now?: Date): Fragment[];
export function makeDelta(fragments: Fragment[], n?: number): Fragment[];
export function makeSnapshot(fragments: Fragment[]): Record<string, unknown>;
