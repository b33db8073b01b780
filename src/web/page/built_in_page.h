#pragma once

// The web page made from the source tree's web/ folder at build time, with
// its placeholder for the invite link still in it.

#include <string_view>

namespace yoriba {

std::string_view BuiltInPageHtml();
std::string_view BuiltInPageSecurityPolicy();

}  // namespace yoriba
