// The command module of the desktop host.
export function invoke(command, args = {}) {
  return window.__QLET_HOST__.invoke(command, args);
}
