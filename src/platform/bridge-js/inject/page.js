// The bridge object of the desktop host, injected into the top frame of every
// page at document start. It only talks to the page's own window: the host's
// message handler lives in an isolated script world (world.js) that forwards
// what this object posts, so no frame of another origin can reach the host.
// The message kinds are the host's, listed in src/protocol.h.
(() => {
  if (window.__QLET_HOST__) return;
  const origin = location.origin;
  const post = (message) => window.postMessage({ qletToHost: JSON.stringify(message) }, origin);
  const replies = new Map();
  const listeners = new Map();
  let nextId = 1;

  // Files the user dropped on the window, read by the host: the page sees an
  // ordinary drop with File objects where the pointer let go.
  const dropFiles = ({ x, y, files }) => {
    const transfer = new DataTransfer();
    for (const file of files) {
      const bytes = Uint8Array.from(atob(file.data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], file.name, { type: file.type }));
    }
    const target = document.elementFromPoint(x, y) ?? document.body;
    const init = { bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y, dataTransfer: transfer };
    if (target.dispatchEvent(new DragEvent("dragover", init))) return;  // nobody takes drops here
    target.dispatchEvent(new DragEvent("drop", init));
  };

  const deliver = (message) => {
    if (message.kind === "reply") {
      const pending = replies.get(message.id);
      if (!pending) return;
      replies.delete(message.id);
      if (message.ok) pending.resolve(message.value);
      else pending.reject(String(message.error));
    } else if (message.kind === "drop") {
      dropFiles(message);
    } else if (message.kind === "event") {
      for (const handler of [...(listeners.get(message.event) ?? [])]) {
        try {
          handler({ event: message.event, payload: message.payload });
        } catch (error) {
          console.error(error);
        }
      }
    }
  };

  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== origin) return;
    const data = event.data;
    if (!data || typeof data.qletFromHost !== "string") return;
    event.stopImmediatePropagation();
    let message;
    try {
      message = JSON.parse(data.qletFromHost);
    } catch {
      return;
    }
    deliver(message);
  });

  const bridge = {
    invoke(command, args = {}) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        replies.set(id, { resolve, reject });
        post({ kind: "invoke", id, command: String(command), args: JSON.stringify(args ?? {}) });
      });
    },
    async emit(event, payload = null) {
      post({ kind: "emit", event: String(event), payload: JSON.stringify(payload === undefined ? null : payload) });
    },
    async listen(event, handler) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      // A wrapper per call, so listening twice with one handler needs two unlistens.
      const entry = (e) => handler(e);
      listeners.get(name).add(entry);
      return () => {
        listeners.get(name)?.delete(entry);
      };
    },
    // Call while handling a primary-button press: the host moves the window
    // with the pointer until the button is released.
    startDrag() {
      post({ kind: "drag" });
    },
  };
  Object.defineProperty(window, "__QLET_HOST__", { value: Object.freeze(bridge) });
})();
