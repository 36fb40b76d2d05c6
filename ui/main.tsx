import { createRoot } from "react-dom/client";
import "./styles/app.css";
import { bootPage, isCaptureWindow } from "./data/boot";

// Each window parses only its own root's code (the capture window never needs
// the main window's views, sign-in or stream). The import starts at once, so
// it runs alongside the boot's own work.
const root = isCaptureWindow()
  ? import("./capture/CaptureRoot").then(({ CaptureRoot }) => <CaptureRoot />)
  : import("./views/AppRoot").then(({ AppRoot }) => <AppRoot />);
const render = async () => createRoot(document.getElementById("root")!).render(await root);

void bootPage({ renderCapture: render, renderApp: render });
