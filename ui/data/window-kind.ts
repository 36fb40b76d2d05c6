// Which window a page is: the capture window's address carries "capture" (any value).
export function isCaptureWindow(search = location.search): boolean {
  return new URLSearchParams(search).has("capture");
}
