#pragma once

// A network namespace of a test's own whose loopback holds the given IPv6
// addresses (each with its /64), standing for machines of IPv6 networks.
// Removed with the object; the sweep of tests/host removes one left by a
// test process that died first, by the process id in its name.

#include <string>
#include <vector>

namespace yoriba::test {

class Ipv6Namespace {
 public:
  explicit Ipv6Namespace(const std::vector<std::string>& addresses);
  ~Ipv6Namespace();
  Ipv6Namespace(const Ipv6Namespace&) = delete;
  Ipv6Namespace& operator=(const Ipv6Namespace&) = delete;

  // Empty once set up, else what went wrong.
  const std::string& Failure() const { return failure_; }
  // Moves the calling thread into the namespace; threads it starts from
  // then on are born there too.
  bool Enter() const;

 private:
  std::string name_;
  std::string failure_;
};

}  // namespace yoriba::test
