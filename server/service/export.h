// GET /api/me/export: the user's fragments, with topics and memos when the
// organising engine provides them, as Markdown or JSON text.
#pragma once

#include "http/router.h"
#include "service/module.h"

namespace qlet::service {

void add_export_routes(http::Router& router, Services& services);

// The Markdown form, oldest first, one section per fragment (the whole text
// of a truncated capture, from its `originalContent`).
std::string export_markdown(const std::vector<json>& fragments);

}  // namespace qlet::service
