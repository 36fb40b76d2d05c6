// GET /api/me/export: the user's fragments, with topics and memos when the
// organising engine provides them, as Markdown or JSON text.
#pragma once

#include "http/router.h"
#include "service/module.h"

namespace qlet::service {

void add_export_routes(http::Router& router, Services& services);

// The Markdown form, oldest first, one section per fragment (the whole text
// of a truncated capture, from its `originalContent`) with the memos hung on
// it, then the topics; `topics` and `memos` are lists or null.
std::string export_markdown(const std::vector<json>& fragments, const json& topics, const json& memos);

}  // namespace qlet::service
