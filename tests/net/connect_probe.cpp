// Connects as the guest does to HOST PORT, then prints how long it took:
// run under "ip netns exec" so that the namespace's own hosts file answers.
// Exit status 0 when connected, 1 with the error on standard error.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "net/tcp_client.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: connect_probe HOST PORT\n", stderr);
    return 2;
  }
  yoriba::TcpClient client;
  client.Host = argv[1];
  client.Port = std::atoi(argv[2]);
  const auto start = std::chrono::steady_clock::now();
  try {
    client.Connect();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::printf("connected in %lld ms\n", static_cast<long long>(took.count()));
  return 0;
}
