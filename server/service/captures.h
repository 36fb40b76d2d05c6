// The fragment endpoints the core owns: capture (idempotent on the client's
// id), the full list, and deletion. Accepted and deleted fragments are handed
// to the processor after their transaction committed.
#pragma once

#include "http/router.h"
#include "service/module.h"

namespace qlet::service {

class MediaStore;

inline constexpr size_t kMaxContentChars = 20000;
// What is kept of an over-long capture's whole text; the rest of a body up to
// the request limit is dropped rather than stored.
inline constexpr size_t kMaxOriginalChars = 200000;
inline constexpr size_t kMaxAttachments = 9;
// The answer (410) to a retry of a capture that was stored and then deleted.
inline constexpr const char* kDeletedCaptureText = "这条记录已经删除了";
// The answer while organising is too far behind to take new captures.
inline constexpr const char* kBusyText = "服务暂时繁忙，请稍后重试";

// Cuts UTF-8 text after `max_chars` code points; returns the original count.
size_t truncate_chars(std::string& text, size_t max_chars);

void add_capture_routes(http::Router& router, Services& services, const MediaStore& media,
                        FragmentProcessor& processor);

}  // namespace qlet::service
