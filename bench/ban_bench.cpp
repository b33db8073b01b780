// What the ban check at every accept costs with a large ban file: 200,000
// ranges (IPv4 /32 and /24, IPv6 /64 and /48), peers inside and outside them.
// Compare with about 2.5 us of kernel time for writing one line to one guest.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/ban_list.h"

namespace {

// The benchmark names below carry this count as 200k, so they have to change with it.
constexpr int kRanges = 200000;

// The fixed seed makes each call build the same list in the same order, so figures from different
// runs compare. The four forms take turns by i % 4, a quarter of the list each.
std::vector<yoriba::BanRange> ManyRanges() {
  std::mt19937 random(7);
  std::vector<yoriba::BanRange> ranges;
  char text[64];
  for (int i = 0; i < kRanges; ++i) {
    const uint32_t bits = random();
    switch (i % 4) {
      case 0:
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", bits >> 24, (bits >> 16) & 255, (bits >> 8) & 255, bits & 255);
        break;
      case 1:
        std::snprintf(text, sizeof text, "%u.%u.%u.0/24", bits >> 24, (bits >> 16) & 255, (bits >> 8) & 255);
        break;
      case 2:
        std::snprintf(text, sizeof text, "2001:db8:%x:%x::", bits >> 16, bits & 0xffff);
        break;
      default:
        std::snprintf(text, sizeof text, "2001:%x:%x::/48", bits >> 16, bits & 0xffff);
        break;
    }
    // The result is dereferenced untested, so a form added above must be one that Parse accepts.
    ranges.push_back(*yoriba::BanRange::Parse(text));
  }
  return ranges;
}

sockaddr_storage Peer(const char* text) {
  sockaddr_storage peer{};
  if (std::strchr(text, ':') != nullptr) {
    auto& ipv6 = reinterpret_cast<sockaddr_in6&>(peer);
    ipv6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &ipv6.sin6_addr);
  } else {
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(peer);
    ipv4.sin_family = AF_INET;
    inet_pton(AF_INET, text, &ipv4.sin_addr);
  }
  return peer;
}

// The list and the peer are built before the loop, so only the lookup is timed.
void Holds(benchmark::State& state, const char* peerText) {
  yoriba::BanList bans;
  bans.ReplaceFileBans(ManyRanges());
  const sockaddr_storage peer = Peer(peerText);
  for (auto _ : state) benchmark::DoNotOptimize(bans.Holds(peer));
}

void BM_Ipv4PeerOf200kRanges(benchmark::State& state) { Holds(state, "127.0.0.1"); }
void BM_MappedPeerOf200kRanges(benchmark::State& state) { Holds(state, "::ffff:198.51.100.7"); }
void BM_Ipv6PeerOf200kRanges(benchmark::State& state) { Holds(state, "2001:db8:1:2::3"); }

void BM_Read200kRanges(benchmark::State& state) {
  // Parsed before the loop: the figure covers handing over ready ranges, not reading their text.
  // From the second round on, the call replaces a list that is already full.
  const std::vector<yoriba::BanRange> ranges = ManyRanges();
  yoriba::BanList bans;
  for (auto _ : state) bans.ReplaceFileBans(ranges);
}

BENCHMARK(BM_Ipv4PeerOf200kRanges);
BENCHMARK(BM_MappedPeerOf200kRanges);
BENCHMARK(BM_Ipv6PeerOf200kRanges);
BENCHMARK(BM_Read200kRanges)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
