import { createRoot } from "react-dom/client";
import "../styles/capture-window.css";
import { bootCaptureWindow } from "../data/boot";
import { CaptureRoot } from "../capture/CaptureRoot";

bootCaptureWindow(() => createRoot(document.getElementById("root")!).render(<CaptureRoot />));
