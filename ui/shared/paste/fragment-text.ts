// Converts the editing area's markup into a fragment's stored text: bold **x**, italic *x*,
// "#" headings, "- " and "1. " lists, "> " quotations and fenced code.

const NBSP = /\u00a0/g;
// Source formatting of pasted markup (indentation between tags) shows as a single space in
// the editing area; storing it verbatim would add blank lines and indents nobody saw.
const SOURCE_LINE_BREAK = /[ \t\r\n]*\n[ \t\r\n]*/g;

function convertChildren(parent: Node, depth: number): string {
  let out = "";
  for (let child = parent.firstChild; child; child = child.nextSibling) out += convertNode(child, depth);
  return out;
}

function convertList(list: Element, depth: number): string {
  const ordered = list.tagName === "OL";
  const indent = "  ".repeat(depth);
  let counter = 0;
  let out = "";
  for (const child of Array.from(list.children)) {
    const tag = child.tagName;
    if (tag === "LI") {
      counter += 1;
      const marker = ordered ? `${counter}. ` : "- ";
      const text = convertChildren(child, depth + 1).trim().replace(/\n{2,}/g, "\n");
      out += indent + marker + text.replace(/\n/g, `\n${indent}  `) + "\n";
    } else if (tag === "UL" || tag === "OL") {
      out += convertList(child, depth + 1);
    }
  }
  return out;
}

function convertElement(el: Element, depth: number): string {
  const tag = el.tagName;
  switch (tag) {
    case "STRONG":
    case "B": {
      const inner = convertChildren(el, depth).trim();
      return inner ? `**${inner}**` : "";
    }
    case "EM":
    case "I": {
      const inner = convertChildren(el, depth).trim();
      // An inner bold already starts with "*": "***x***" would read back as bold + italic anyway.
      return inner && !inner.startsWith("*") ? `*${inner}*` : inner;
    }
    case "CODE": {
      const inner = convertChildren(el, depth);
      return el.parentElement?.closest("pre") ? inner : "`" + inner + "`";
    }
    case "BR":
      return "\n";
    case "H1":
    case "H2":
    case "H3":
    case "H4":
    case "H5":
    case "H6":
      return `\n${"#".repeat(Number(tag[1]))} ${convertChildren(el, depth).trim()}\n\n`;
    case "PRE":
      return "\n```\n" + (el.textContent ?? "").replace(/\n+$/, "") + "\n```\n\n";
    case "BLOCKQUOTE": {
      const lines = convertChildren(el, depth).trim().split("\n");
      return "\n" + lines.map((line) => "> " + line).join("\n") + "\n\n";
    }
    case "A": {
      const href = el.getAttribute("href") ?? "";
      const inner = convertChildren(el, depth).trim();
      if (href && !/^\s*javascript/i.test(href)) return `[${inner || href}](${href})`;
      return inner;
    }
    case "UL":
    case "OL":
      return "\n" + convertList(el, depth) + "\n";
    case "LI":
      return "";
    case "P":
    case "DIV": {
      const inner = convertChildren(el, depth).trim();
      return inner ? `\n${inner}\n\n` : "\n";
    }
    default:
      return convertChildren(el, depth);
  }
}

function convertNode(node: Node, depth: number): string {
  if (node.nodeType === Node.TEXT_NODE) return (node as Text).data.replace(SOURCE_LINE_BREAK, " ").replace(NBSP, " ");
  if (node.nodeType === Node.ELEMENT_NODE) return convertElement(node as Element, depth);
  return "";
}

export function htmlToFragmentText(html: string): string {
  const body = new DOMParser().parseFromString(html, "text/html").body;
  // Spaces before a line break go first, so that breaks they kept apart are counted as one run.
  return convertChildren(body, 0)
    .replace(/[ \t]+\n/g, "\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}
