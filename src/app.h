// The application handle every host operation takes.
#pragma once

#include "platform/shell.h"

namespace qlet {

class Bridge;

struct App {
  platform::Shell& shell;
  Bridge& bridge;
};

inline constexpr const char* kMainLabel = "main";
inline constexpr const char* kCaptureLabel = "capture";

}  // namespace qlet
