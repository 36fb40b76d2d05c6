// The main window's root view.
export function AppRoot() {
  return <div>Quillet</div>;
}
