/*
 * Joins names into an LF-separated payload and splits such a payload back into names, with size
 * arithmetic that needs only a count and a byte total.
 */
#include "protocol/roster.h"

#include "protocol/fixed_texts.h"
#include "protocol/line_reader.h"

namespace yoriba {

std::string BuildRosterPayload(const std::vector<std::string>& names) {
  std::string payload;
  for (const std::string& name : names) {
    payload += name;
    payload += '\n';
  }
  if (!payload.empty()) payload.pop_back();
  return payload;
}

size_t RosterPayloadSize(size_t nameCount, size_t nameBytes) {
  // n names take n - 1 separators; zero is handled apart because the unsigned subtraction would
  // wrap.
  const size_t lineFeeds = nameCount == 0 ? 0 : nameCount - 1;
  return nameBytes + lineFeeds;
}

bool RosterLineFits(size_t payloadSize) {
  const size_t textSize = kRosterPrefix.size() + payloadSize;
  // Base64 writes 4 characters for each started group of 3 bytes: 10 bytes give (10 + 2) / 3 * 4 =
  // 16.
  const size_t base64Size = (textSize + 2) / 3 * 4;
  return base64Size + 1 <= kMaxLineLength;
}

std::vector<std::string> SplitNicknameList(std::string_view payload) {
  payload = payload.substr(0, payload.find('\0'));
  std::vector<std::string> names;
  size_t start = 0;
  while (start < payload.size()) {
    const size_t end = payload.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      names.emplace_back(payload.substr(start));
      break;
    }
    names.emplace_back(payload.substr(start, end - start));
    start = end + 1;
    // Without this step "a\r\nb" would yield an empty item between "a" and "b".
    if (payload[end] == '\r' && start < payload.size() && payload[start] == '\n') ++start;
  }
  return names;
}

}  // namespace yoriba
