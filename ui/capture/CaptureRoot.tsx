// The capture window's root view.
export function CaptureRoot() {
  return <div>速记</div>;
}
