#pragma once

#include <string>
#include <string_view>

namespace yoriba {

// "：" sender "：" date-time CR LF text CR LF, each part taken unchanged.
std::string ChatEntry(std::string_view sender, std::string_view dateTime, std::string_view text);

}  // namespace yoriba
