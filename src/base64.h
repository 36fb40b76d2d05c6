// Base64 as the page's atob() reads it: the standard alphabet, padded, no
// line breaks.
#pragma once

#include <string>
#include <string_view>

namespace qlet {

std::string base64_encode(std::string_view bytes);

}  // namespace qlet
