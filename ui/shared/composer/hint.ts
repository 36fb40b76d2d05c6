// The composer shows no messages of its own: it announces problems as a window event
// (for whichever view wants to show them) and in the console log.
import { PageEvent } from "../../data/protocol";

const LOG_TAG = "[多维输入]";

export function hint(message: string): void {
  window.dispatchEvent(new CustomEvent(PageEvent.hint, { detail: message }));
  console.log(LOG_TAG, message);
}
