#include "capture.h"

namespace qlet {

std::atomic<bool> MAIN_TEMP_HIDDEN{false};
std::atomic<bool> MAIN_HIDDEN_AT_SHOW{false};
std::atomic<bool> PENDING_MAIN_RESTORE{false};

// Placeholders; the show/hide logic lands separately.
void toggle_capture(App&) {}
void guard_main_window(App&) {}
void show_main(App&) {}
void hide_capture_from_page(App&) {}

}  // namespace qlet
