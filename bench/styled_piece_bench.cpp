// What drawing a received styled piece costs on the 640 x 480 surface: 64
// points zigzagging across the whole board (the longest lines a piece
// inside the board can have), at the widths of the tool bar and the widest
// pen, and the host's check of such a piece. A guest draws at most one
// piece per 100 ms tick.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "protocol/fixed_texts.h"
#include "whiteboard/styled_piece.h"
#include "whiteboard/whiteboard.h"

namespace {

yoriba::StyledPiece Zigzag(int32_t width) {
  yoriba::StyledPiece piece{{0xFF0000, width}, {}};
  for (int i = 0; i < 64; ++i) piece.points.push_back({i % 2 == 0 ? 0 : 639, i * 7});
  return piece;
}

void BM_DrawStyledPiece(benchmark::State& state) {
  yoriba::Whiteboard board;
  const yoriba::StyledPiece piece = Zigzag(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    board.DrawStyledPiece(piece);
    benchmark::DoNotOptimize(board.Image().constBits());
  }
}

void BM_CheckStyledPiece(benchmark::State& state) {
  const yoriba::StyledPiece piece = Zigzag(32);
  const std::string payload =
      yoriba::BuildStyledPiece(piece.pen, piece.points).substr(yoriba::kStrokePrefix.size());
  for (auto _ : state) benchmark::DoNotOptimize(yoriba::StyledPieceError(payload));
}

BENCHMARK(BM_DrawStyledPiece)->Arg(1)->Arg(3)->Arg(6)->Arg(12)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckStyledPiece);

}  // namespace

BENCHMARK_MAIN();
