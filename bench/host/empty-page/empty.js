// The anchor's page, with nothing of ours in it, tells the host what our page does: the main
// window that its first frame is painted (the host loads the card's page then), the card that
// it is ready for keys each time it shows (so the host's keyboard hold ends the same way).
addEventListener("load", () => {
  const host = window.__QLET_HOST__;
  if (!host) return;
  if (new URLSearchParams(location.search).has("capture")) {
    host.listen("qlet:capture-shown", () => host.emit("qlet:capture-ready"));
  } else {
    requestAnimationFrame(() => setTimeout(() => host.emit("qlet:main-drawn")));
  }
});
