// The allow-list cleaner for pasted markup: applied to a parsed copy before insertion, and to
// the live editing area after the web view pasted by itself.

const ALLOWED = new Set([
  "B", "STRONG", "I", "EM", "U", "H2", "H3", "H4", "UL", "OL", "LI",
  "CODE", "PRE", "A", "BLOCKQUOTE", "BR", "P", "DIV", "SPAN",
]);

// Elements whose text is never content (style sheets, scripts); unwrapping them would paste
// CSS or code as visible words, so they go whole.
const DROPPED_WITH_CONTENT = new Set(["SCRIPT", "STYLE"]);

const BOLD_STYLE = /font-weight\s*:\s*(bold|[6-9]\d{2})/i;
const ITALIC_STYLE = /font-style\s*:\s*italic/i;
const WEB_LINK = /^https?:/i;

/** Office and web pages mark emphasis with styled spans; turn those into b / i elements. */
function convertStyleSpans(root: Element): void {
  for (const span of Array.from(root.querySelectorAll("span[style]"))) {
    const style = span.getAttribute("style") ?? "";
    const bold = BOLD_STYLE.test(style);
    const italic = ITALIC_STYLE.test(style);
    if (!bold && !italic) continue;
    const doc = span.ownerDocument;
    const inner = doc.createElement(bold ? "b" : "i");
    inner.append(...Array.from(span.childNodes));
    let outer = inner;
    if (bold && italic) {
      outer = doc.createElement("i");
      outer.append(inner);
    }
    span.replaceWith(outer);
  }
}

/**
 * A bare copy of an allowed element holding its children: only a web link's href is carried
 * over. Built afresh because some attributes cannot be removed once parsed (Chromium keeps an
 * element's "is" value whatever removeAttribute does).
 */
function rebuilt(el: Element): Element {
  const fresh = el.ownerDocument.createElement(el.tagName.toLowerCase());
  const href = el.getAttribute("href") ?? "";
  if (fresh.tagName === "A" && WEB_LINK.test(href)) fresh.setAttribute("href", href);
  fresh.append(...Array.from(el.childNodes));
  return fresh;
}

/** Depth first, in document order; an unwrapped element's children are judged in its place. */
function cleanChildren(parent: Node): void {
  let child = parent.firstChild;
  while (child) {
    let next = child.nextSibling;
    if (child.nodeType === Node.ELEMENT_NODE) {
      const el = child as Element;
      const tag = el.tagName.toUpperCase();
      if (ALLOWED.has(tag)) {
        const fresh = rebuilt(el);
        parent.replaceChild(fresh, el);
        cleanChildren(fresh);
      } else if (DROPPED_WITH_CONTENT.has(tag)) {
        el.remove();
      } else {
        const firstMoved = el.firstChild;
        while (el.firstChild) parent.insertBefore(el.firstChild, el);
        el.remove();
        if (firstMoved) next = firstMoved;
      }
    } else if (child.nodeType !== Node.TEXT_NODE) {
      parent.removeChild(child);
    }
    child = next;
  }
}

function clean(root: Element): void {
  convertStyleSpans(root);
  cleanChildren(root);
}

export function sanitizePastedHtml(html: string): string {
  const body = new DOMParser().parseFromString(html, "text/html").body;
  clean(body);
  return body.innerHTML;
}

/** Cleans the editing area's content where it stands; the area element itself is kept as is. */
export function cleanEditorInPlace(editor: HTMLElement): void {
  clean(editor);
}
