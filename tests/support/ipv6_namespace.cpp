#include "support/ipv6_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>

namespace yoriba::test {
namespace {

// Runs a shell command; its exit status, and what it wrote in *output.
int Run(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[1024];
  size_t size = 0;
  while ((size = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    if (output != nullptr) output->append(buffer, size);
  }
  return pclose(pipe);
}

}  // namespace

Ipv6Namespace::Ipv6Namespace(const std::vector<std::string>& addresses)
    : name_("yoriba-slash64-" + std::to_string(getpid())) {
  Run("ip netns del " + name_);  // left over from a killed run
  // One batch, so that a hundred addresses cost one process.
  std::string batch = "link set lo up\\n";
  for (const std::string& address : addresses) batch += "addr add " + address + "/64 dev lo nodad\\n";
  for (const std::string& step : {"ip netns add " + name_, "printf '" + batch + "' | ip -n " + name_ + " -batch -"}) {
    std::string output;
    if (Run(step, &output) != 0) {
      failure_ = "'" + step + "' failed: " + output;
      return;
    }
  }
}

Ipv6Namespace::~Ipv6Namespace() { Run("ip netns del " + name_); }

bool Ipv6Namespace::Enter() const {
  const int fd = open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool entered = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  return entered;
}

}  // namespace yoriba::test
