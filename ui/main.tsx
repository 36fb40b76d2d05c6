import { createRoot } from "react-dom/client";
import "./styles/app.css";

// The capture window loads index.html?capture=1; every other address is the main window.
const isCapture = new URLSearchParams(location.search).has("capture");

function Placeholder() {
  return <div>{isCapture ? "速记" : "Quillet"}</div>;
}

document.getElementById("boot")?.remove();
createRoot(document.getElementById("root")!).render(<Placeholder />);
