// Showing and hiding the capture window, and keeping the main window out of
// the way while it is up.
#pragma once

#include <atomic>
#include <chrono>

#include "app.h"

namespace qlet {

extern std::atomic<bool> MAIN_TEMP_HIDDEN;
extern std::atomic<bool> MAIN_HIDDEN_AT_SHOW;
extern std::atomic<bool> PENDING_MAIN_RESTORE;

// The capture window's page loads once the main window's first frame is
// painted (the two pages share one web process's main thread), and at the
// latest this long after start, so the card is ready soon whatever the main
// page does.
inline constexpr std::chrono::milliseconds kCapturePageWithin{3000};

void toggle_capture(App& app);
void guard_main_window(App& app);
void show_main(App& app);
// The "qlet:capture-closed" path; runs on the main thread.
void hide_capture_from_page(App& app);
// The capture page's editing area has the keyboard focus ("qlet:capture-ready"):
// what was typed since the show goes to it once the window system has given
// the card the input focus. Main thread.
void capture_ready(App& app);
// The main page's first frame is painted ("qlet:main-drawn"): the capture
// window's page may load now. Main thread.
void main_drawn(App& app);

}  // namespace qlet
