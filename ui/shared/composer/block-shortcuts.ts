// Markdown-style block shortcuts typed at the start of a line and confirmed with Space:
// "#", "##", "###" for headings, "-" or "*" for a bulleted list, "1." for a numbered list.

interface BlockCommand {
  command: "formatBlock" | "insertUnorderedList" | "insertOrderedList";
  value?: string;
}

function commandFor(marker: string): BlockCommand | null {
  switch (marker) {
    case "#":
      return { command: "formatBlock", value: "h2" };
    case "##":
      return { command: "formatBlock", value: "h3" };
    case "###":
      return { command: "formatBlock", value: "h4" };
    case "-":
    case "*":
      return { command: "insertUnorderedList" };
    default:
      return /^\d+\.$/.test(marker) ? { command: "insertOrderedList" } : null;
  }
}

/** The text node holding the caret and the command its marker asks for, if it forms one. */
function markerAtCaret(editor: HTMLElement): { node: Text; offset: number; block: BlockCommand } | null {
  const sel = window.getSelection();
  if (!sel || sel.rangeCount === 0 || !sel.isCollapsed) return null;
  const node = sel.anchorNode;
  if (!node || node.nodeType !== Node.TEXT_NODE || !editor.contains(node)) return null;
  const offset = sel.anchorOffset;
  const block = commandFor((node as Text).data.slice(0, offset));
  return block ? { node: node as Text, offset, block } : null;
}

/**
 * Applies the shortcut when the text before the caret is a marker; returns whether it did, so
 * the caller can suppress the space.
 */
export function applyBlockShortcut(editor: HTMLElement): boolean {
  const found = markerAtCaret(editor);
  if (!found) return false;
  const { node, offset, block } = found;
  // Deleting the marker through the editor (rather than editing the text node) keeps an
  // emptied line open, with its line break and the caret in it, for the block command.
  const sel = window.getSelection()!;
  const range = document.createRange();
  range.setStart(node, 0);
  range.setEnd(node, offset);
  sel.removeAllRanges();
  sel.addRange(range);
  document.execCommand("delete");
  document.execCommand(block.command, false, block.value);
  return true;
}
