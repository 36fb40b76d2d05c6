import { createRoot } from "react-dom/client";
import "../styles/app.css";
// The sheets of screens that load later, here so that they keep their place in the window's
// one style sheet (and the order of its rules) whichever screen comes first.
import "../shared/sheets.css";
import "../views/search/search.css";
import "../views/digest/weather-cover.css";
import { bootMainWindow } from "../data/main-boot";
import { AppRoot } from "./AppRoot";

void bootMainWindow(() => createRoot(document.getElementById("root")!).render(<AppRoot />));
