import { createRoot } from "react-dom/client";
import "./styles/app.css";
import { CaptureRoot } from "./capture/CaptureRoot";
import { AppRoot } from "./views/AppRoot";

// The capture window loads index.html?capture=1; every other address is the main window.
const isCapture = new URLSearchParams(location.search).has("capture");

document.getElementById("boot")?.remove();
createRoot(document.getElementById("root")!).render(isCapture ? <CaptureRoot /> : <AppRoot />);
