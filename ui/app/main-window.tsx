import { createRoot } from "react-dom/client";
import "../styles/app.css";
import { bootMainWindow } from "../data/main-boot";
import { AppRoot } from "./AppRoot";

void bootMainWindow(() => createRoot(document.getElementById("root")!).render(<AppRoot />));
