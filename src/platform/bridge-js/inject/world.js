// Runs in the host's isolated script world of the top frame only. Forwards
// what the page's bridge object posts to the host, and the host's messages
// back. The message handler is reachable from this world alone.
(() => {
  const handler = window.webkit.messageHandlers.qletHost;
  const origin = location.origin;
  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== origin) return;
    const data = event.data;
    if (!data || typeof data.qletToHost !== "string") return;
    handler.postMessage(data.qletToHost);
  });
  globalThis.__qletDeliver = (message) => {
    window.postMessage({ qletFromHost: JSON.stringify(message) }, origin);
  };
})();
