// The event module of the desktop host: events reach the host's listeners and
// every page, the sender included.
export function emit(event, payload = null) {
  return window.__QLET_HOST__.emit(event, payload);
}

export function listen(event, handler) {
  return window.__QLET_HOST__.listen(event, handler);
}
