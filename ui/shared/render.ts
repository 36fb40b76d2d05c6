// Display of a fragment's formatted text: the small Markdown-like notation that the paste
// conversion writes and the service tidies into. Every line is escaped before any markup is
// added, so the output holds only ul, li, h2, h3, h4, p, b and i.

export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

/** Bold and italic on already escaped text; a run that holds an asterisk is left alone. */
export function renderInline(escaped: string): string {
  return escaped.replace(/\*\*([^*]+)\*\*/g, "<b>$1</b>").replace(/\*([^*]+)\*/g, "<i>$1</i>");
}

const BULLET = /^[-·]\s+/;
const HEADING = /^(#{1,4})\s+/;

export function renderFormatted(formatted: string): string {
  const out: string[] = [];
  let listOpen = false;
  for (const raw of formatted.split(/\r?\n/)) {
    const line = escapeHtml(raw.trimEnd());
    const bullet = BULLET.exec(line);
    if (bullet) {
      if (!listOpen) out.push("<ul>");
      listOpen = true;
      out.push(`<li>${renderInline(line.slice(bullet[0].length))}</li>`);
      continue;
    }
    if (listOpen) out.push("</ul>");
    listOpen = false;
    if (line.trim() === "") continue;
    const heading = HEADING.exec(line);
    if (heading) {
      const level = Math.min(heading[1].length + 1, 4);
      out.push(`<h${level}>${renderInline(line.slice(heading[0].length))}</h${level}>`);
    } else {
      out.push(`<p>${renderInline(line)}</p>`);
    }
  }
  if (listOpen) out.push("</ul>");
  return out.join("");
}

/** One plain line for places where a fragment must fit a single row. */
export function plainFromFormatted(formatted: string): string {
  return formatted
    .replace(/^#{1,6}[^\S\n]*/gm, "")
    .replace(/\*\*([^*]+)\*\*/g, "$1")
    .replace(/\*([^*]+)\*/g, "$1")
    .replace(/^[-·][^\S\n]*/gm, "")
    .replace(/[^\S\n]*\n\s*/g, " ")
    .trim();
}
