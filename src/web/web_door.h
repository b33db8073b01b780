#pragma once

// The room's door for web browsers: takes the bytes a connection sent
// after its first bytes said HTTP, and says what to answer (the page, a
// status, or the upgrade that makes it a web guest). The page is kept
// filled with the room's current invite link, so a request costs no
// hashing. Any thread; the invite link may change while guests arrive.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "web/page_document.h"
#include "web/request_head.h"

namespace yoriba {

class WebDoor {
 public:
  // html: the page with its placeholder; securityPolicy: its
  // Content-Security-Policy, sent with every answer.
  WebDoor(std::string_view html, std::string securityPolicy);

  void SetInviteLink(std::string_view link);

  struct Answer {
    int status = 400;           // 101 for an upgrade
    std::string bytes;          // the whole answer to send
    std::string forwardedFor;   // a trusted proxy's last X-Forwarded-For entry, else empty
  };
  // received: every byte read so far; nothing when the head has not ended
  // yet (the caller reads more, up to kMaxRequestHead, within its
  // deadline).
  std::optional<Answer> AnswerRequest(std::string_view received, bool fromTrustedProxy, bool tlsOnly) const;

  // A short answer of a status alone (400, 403, 404, 405).
  std::string StatusAnswer(int status) const;

  // A web guest's refusal: a short page with the sentence (UTF-8) under
  // status (403 for a ban or a room that takes only encrypted guests, 503
  // when it is full or busy). headOnly for a HEAD request.
  std::string RefusalPage(int status, std::string_view sentence, bool headOnly) const;

  const std::string& SecurityPolicy() const { return securityPolicy_; }

 private:
  const std::string html_;
  const std::string securityPolicy_;
  mutable std::mutex lock_;  // guards page_, replaced whole
  std::shared_ptr<const ServedPage> page_;
};

}  // namespace yoriba
