#include "net/peer_address.h"

namespace yoriba {

std::string PeerAddress::Text() const {
  if (family_ != Family::kIpv4) return "?";
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!text.empty()) text += '.';
    text += std::to_string((key_ >> shift) & 0xFF);
  }
  return text;
}

}  // namespace yoriba
