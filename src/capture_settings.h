// The account's capture switches as the main page last sent them
// ("qlet:capture-settings"): what copying does, and the programs in front of
// which nothing is captured. Until the page has sent them the clipboard is
// left alone and no program is listed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace qlet {

// "off", "confirm" (offered for one click) or "all" (captured at once).
enum class ClipboardMode { Off, Confirm, All };

const char* clipboard_mode_name(ClipboardMode mode);

struct CaptureSettings {
  ClipboardMode clipboard = ClipboardMode::Off;
  std::vector<std::string> blocklist{};  // program names as the user wrote them
};

// {"clipboard": "off"|"confirm"|"all", "blocklist": [names]}; none when the
// payload is not that.
std::optional<CaptureSettings> parse_capture_settings(const std::string& payload_json);

// The settings in force (a locked record: set from the bridge's thread, read
// on the main thread).
CaptureSettings capture_settings();
void set_capture_settings(CaptureSettings settings);

// Whether a program goes by a listed name: compared without case, surrounding
// spaces or trailing version digits ("KWalletManager" lists kwalletmanager5).
bool on_blocklist(const platform::RunningApp& app, const std::vector<std::string>& blocklist);

// The name of `front` when it is a listed program other than ourselves.
std::optional<std::string> listed_program(const std::optional<platform::RunningApp>& front, int32_t own_pid,
                                          const std::vector<std::string>& blocklist);

// The frontmost program's name when it is listed; every capture channel
// stays off while it is.
std::optional<std::string> blocked_frontmost(platform::Workspace& workspace);

}  // namespace qlet
