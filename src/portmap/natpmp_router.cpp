/*
 * Finds the default gateway through libnatpmp and opens, renews and removes TCP port mappings on
 * it. FindNatPmpRouter starts a session and asks for the outside address; an answer proves that
 * the router speaks NAT-PMP, and the session then moves into the Router it returns. Each exchange
 * is a send call on the session's state followed at once by Answer, which blocks until the reply,
 * an error or the deadline. Failures travel as RouterError: discovery turns them into a null
 * result, while Map and Unmap let them reach the caller.
 */
#include "portmap/natpmp_router.h"

#include <arpa/inet.h>
// The library has strnatpmperr but declares it only when asked to.
#define ENABLE_STRNATPMPERR
#include <natpmp.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace yoriba {
namespace {

using Clock = std::chrono::steady_clock;

// A request is sent again by the library with growing pauses; the router
// has this long to answer a mapping request.
constexpr std::chrono::seconds kAnswerWait{4};

std::string Dotted(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// The words for a failed call; the router's own result code where it gave one.
std::string Words(int result, const natpmpresp_t& response) {
  std::string words = "NAT-PMP error " + std::to_string(result) + " (" + strnatpmperr(result) + ")";
  if (response.resultcode != 0) words += ", router result code " + std::to_string(response.resultcode);
  return words;
}

// This machine's address towards gateway: the source address the kernel
// picks for it (connecting a UDP socket sends nothing).
std::string LocalAddressTowards(in_addr_t gateway) {
  // The socket is closed on both outcomes, and a failure gives "?" instead of an exception, so a
  // missing local address does not stop the mapping.
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "?";
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(NATPMP_PORT);
  to.sin_addr.s_addr = gateway;
  sockaddr_in own{};
  socklen_t ownSize = sizeof own;
  const bool known = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownSize) == 0;
  close(fd);
  return known ? Dotted(own.sin_addr) : "?";
}

// Owns the library's state, including its socket. Copying is forbidden because two copies would
// close the same socket. The state follows one request at a time, so each send needs its Answer
// before the next.
class NatPmpSession {
 public:
  NatPmpSession() {
    const int result = initnatpmp(&nat_, 0, 0);
    if (result < 0) throw RouterError(Words(result, {}));
  }
  ~NatPmpSession() { closenatpmp(&nat_); }
  NatPmpSession(const NatPmpSession&) = delete;
  NatPmpSession& operator=(const NatPmpSession&) = delete;

  in_addr_t Gateway() const { return nat_.gateway; }

  // The answer to the request just sent, waiting until wait has passed.
  natpmpresp_t Answer(int sent, std::chrono::milliseconds wait) {
    natpmpresp_t response{};
    // The argument is the send call's own result, so a request that never left fails here without
    // waiting.
    if (sent < 0) throw RouterError(Words(sent, response));
    const auto deadline = Clock::now() + wait;
    for (;;) {
      timeval retry{};
      getnatpmprequesttimeout(&nat_, &retry);
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      // Sleeps until the library's next resend is due or the time runs out, whichever is sooner. A
      // resend due in 8 s with 1.5 s left gives 1,500,000 microseconds, split below into 1 s and
      // 500,000.
      const long long pause =
          std::clamp<long long>(retry.tv_sec * 1000000LL + retry.tv_usec, 0, left.count());
      timeval timeout{static_cast<time_t>(pause / 1000000), static_cast<suseconds_t>(pause % 1000000)};
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(nat_.s, &readable);
      select(nat_.s + 1, &readable, nullptr, nullptr, &timeout);
      // Called whether select saw a reply or timed out, since this call also does the resending.
      // NATPMP_TRYAGAIN means no reply yet, and the loop goes on until the deadline.
      const int result = readnatpmpresponseorretry(&nat_, &response);
      if (result >= 0) return response;
      if (result != NATPMP_TRYAGAIN) throw RouterError(Words(result, response));
      if (Clock::now() >= deadline) throw RouterError("no answer from the router");
    }
  }

  natpmp_t& Nat() { return nat_; }

 private:
  natpmp_t nat_{};
};

class NatPmpRouter : public Router {
 public:
  // lanAddress_ reads the gateway through session_, so session_ must stay declared before it:
  // members are initialized in the order of their declaration.
  NatPmpRouter(std::unique_ptr<NatPmpSession> session, std::string outside)
      : session_(std::move(session)), outside_(std::move(outside)),
        lanAddress_(LocalAddressTowards(session_->Gateway())) {}

  const char* Protocol() const override { return "NAT-PMP"; }
  std::string LanAddress() const override { return lanAddress_; }
  std::string OutsideAddress() override { return outside_; }

  // Asks for the same port outside as inside, but the router may grant another port or a shorter
  // lifetime. The caller must go by the returned values: asking for 4000 and 3600 s may give 4001
  // and 1800 s.
  GrantedMapping Map(uint16_t port, std::chrono::seconds lease) override {
    const natpmpresp_t response =
        session_->Answer(sendnewportmappingrequest(&session_->Nat(), NATPMP_PROTOCOL_TCP, port, port,
                                                   static_cast<uint32_t>(lease.count())),
                         kAnswerWait);
    return {response.pnu.newportmapping.mappedpublicport,
            std::chrono::seconds(response.pnu.newportmapping.lifetime)};
  }

  void Unmap(uint16_t port, uint16_t outsidePort) override {
    // A lifetime of 0 removes the mapping.
    session_->Answer(sendnewportmappingrequest(&session_->Nat(), NATPMP_PROTOCOL_TCP, port, outsidePort, 0),
                     kAnswerWait);
  }

 private:
  std::unique_ptr<NatPmpSession> session_;
  const std::string outside_;
  const std::string lanAddress_;
};

}  // namespace

std::unique_ptr<Router> FindNatPmpRouter(std::chrono::milliseconds wait, const PortmapReport& report) {
  try {
    auto session = std::make_unique<NatPmpSession>();
    const std::string gateway = Dotted(in_addr{session->Gateway()});
    const natpmpresp_t response = session->Answer(sendpublicaddressrequest(&session->Nat()), wait);
    report("NAT-PMP: router found at " + gateway);
    return std::make_unique<NatPmpRouter>(std::move(session), Dotted(response.pnu.publicaddress.addr));
  } catch (const RouterError& error) {
    report(std::string("NAT-PMP: no router answered: ") + error.what());
    return nullptr;
  }
}

}  // namespace yoriba
