// What the host's check of a relayed stroke piece costs: a full piece of 64
// points inside the whiteboard, one of 64 points at the ends of the 32-bit
// range, and a malformed one that fails at its last field (the error path
// throws). Compare with about 2.5 us of kernel time for writing one line to
// one guest.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "protocol/fixed_texts.h"
#include "whiteboard/stroke_piece.h"

namespace {

std::string Payload(int32_t low, int32_t high) {
  std::vector<yoriba::StrokePoint> points;
  for (int i = 0; i < 64; ++i) points.push_back({i % 2 == 0 ? low : high, i % 2 == 0 ? high : low});
  return yoriba::BuildStrokePiece(points).substr(yoriba::kDrawPrefix.size());
}

void Check(benchmark::State& state, const std::string& payload) {
  for (auto _ : state) benchmark::DoNotOptimize(yoriba::StrokePieceError(payload));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}

void BM_CheckPieceInsideTheBoard(benchmark::State& state) { Check(state, Payload(123, 456)); }
void BM_CheckPieceAtTheEndsOf32Bits(benchmark::State& state) { Check(state, Payload(-2147483647 - 1, 2147483647)); }
void BM_CheckMalformedPiece(benchmark::State& state) { Check(state, Payload(123, 456) + "1"); }

BENCHMARK(BM_CheckPieceInsideTheBoard);
BENCHMARK(BM_CheckPieceAtTheEndsOf32Bits);
BENCHMARK(BM_CheckMalformedPiece);

}  // namespace

BENCHMARK_MAIN();
