/*
 * Joins the parts of a chat entry into its wire form and cuts a received one apart again; the
 * parts cut out are views into the given text, which must outlive them.
 */
#include "protocol/chat_entry.h"

namespace yoriba {

namespace {

constexpr std::string_view kFullWidthColon = "\x81\x46";  // ：
constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

std::string ChatEntry(std::string_view sender, std::string_view dateTime, std::string_view text) {
  std::string entry;
  entry.reserve(2 * kFullWidthColon.size() + sender.size() + dateTime.size() + text.size() +
                2 * kLineBreak.size());
  entry += kFullWidthColon;
  entry += sender;
  entry += kFullWidthColon;
  entry += dateTime;
  entry += kLineBreak;
  entry += text;
  entry += kLineBreak;
  return entry;
}

std::optional<ChatEntryParts> SplitChatEntry(std::string_view text) {
  if (!text.starts_with(kFullWidthColon)) return std::nullopt;
  const size_t headerEnd = text.find(kLineBreak);
  if (headerEnd == std::string_view::npos) return std::nullopt;
  const std::string_view header = text.substr(0, headerEnd);
  std::string_view body = text.substr(headerEnd + kLineBreak.size());
  // Only one CR LF goes, so a body that ends in a blank line keeps it.
  if (body.ends_with(kLineBreak)) body.remove_suffix(kLineBreak.size());
  // Searching from the end keeps colons within a name: "：A：B：date" gives the sender "A：B". The
  // header starts with a colon, so one is found, at 0 if it is alone.
  const size_t senderEnd = header.rfind(kFullWidthColon);
  const std::string_view sender =
      senderEnd == 0 ? std::string_view() : header.substr(kFullWidthColon.size(), senderEnd - kFullWidthColon.size());
  return ChatEntryParts{header, body, sender};
}

}  // namespace yoriba
