// Putting pasted content at the caret of the editing area.

function rangeInside(editor: HTMLElement, sel: Selection | null): Range | null {
  if (!sel || sel.rangeCount === 0) return null;
  const range = sel.getRangeAt(0);
  // A selection elsewhere in the page must not receive the paste.
  return editor.contains(range.commonAncestorContainer) ? range : null;
}

/** Replaces the selection with the markup and leaves the caret just after it. */
export function insertHtmlAtCaret(editor: HTMLElement, html: string): void {
  editor.focus();
  const sel = window.getSelection();
  const range = rangeInside(editor, sel);
  if (!sel || !range) {
    editor.insertAdjacentHTML("beforeend", html);
    return;
  }
  range.deleteContents();
  const fragment = range.createContextualFragment(html);
  const last = fragment.lastChild;
  range.insertNode(fragment);
  if (last) {
    range.setStartAfter(last);
    range.collapse(true);
    sel.removeAllRanges();
    sel.addRange(range);
  }
}

/** Plain text through the editing command, so it replaces the selection and joins the undo stack. */
export function insertPlainText(text: string): void {
  document.execCommand("insertText", false, text);
}
