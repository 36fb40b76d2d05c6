// The short names of cited fragments in briefs and narratives.

/** The first n characters (code points, so a character is never cut in half). */
export function firstChars(text: string | undefined, n: number): string {
  return Array.from(text ?? "").slice(0, n).join("");
}

function longer(text: string | undefined, n: number): boolean {
  return Array.from(text ?? "").length > n;
}

/** "「前十二个字…」›": the label's first 12 characters, "…" when the content runs longer. */
export function sourceLinkText(label: string | undefined, content: string | undefined): string {
  return `「${firstChars(label, 12)}${longer(content, 12) ? "…" : ""}」›`;
}
