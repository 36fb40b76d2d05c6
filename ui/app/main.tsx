import { createRoot } from "react-dom/client";
import "../styles/app.css";
import { CaptureRoot } from "../capture/CaptureRoot";
import { bootPage } from "../data/boot";
import { AppRoot } from "./AppRoot";
import { embedDisplayFaceWhereMissing } from "./display-face";
import { markPlatform } from "./platform";

markPlatform();
void embedDisplayFaceWhereMissing();
const mount = () => createRoot(document.getElementById("root")!);

void bootPage({
  renderCapture: () => mount().render(<CaptureRoot />),
  renderApp: () => mount().render(<AppRoot />),
});
