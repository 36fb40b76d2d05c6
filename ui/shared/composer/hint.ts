// The composer shows no messages of its own: it announces problems as a window event
// (for whichever view wants to show them) and in the console log.
export const HINT_EVENT = "qlet:hint";
const LOG_TAG = "[多维输入]";

export function hint(message: string): void {
  window.dispatchEvent(new CustomEvent(HINT_EVENT, { detail: message }));
  console.log(LOG_TAG, message);
}
