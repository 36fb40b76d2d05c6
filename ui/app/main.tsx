// Both windows load this page; each then loads only its own view's code and
// style sheet, so the capture window never parses the main window's views.
import { showPageError } from "../data/error-overlay";
import { isCaptureWindow } from "../data/window-kind";
import { embedDisplayFaceWhereMissing } from "./display-face";
import { markPlatform } from "./platform";

markPlatform();
void embedDisplayFaceWhereMissing();
// Without its window's code the page would stay on the boot text, saying nothing.
(isCaptureWindow() ? import("./capture-window") : import("./main-window")).catch(showPageError);
