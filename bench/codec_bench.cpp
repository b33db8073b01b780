// Throughput of the per-line work: the Base64 string forms (against a memcpy
// of the same size, the machine's physical reference), the line reader, the
// chat entry, the key shift transform and the token reader.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "codec/crypt.h"
#include "protocol/chat_entry.h"
#include "protocol/fixed_texts.h"
#include "protocol/line_reader.h"
#include "token/token.h"
#include "token/token_key.h"

namespace {

// Seeding with the size gives the same bytes for the same size in every run, so benchmarks of one
// size work on equal data. Each character keeps the low 8 bits of a 64-bit draw.
std::string RandomBytes(size_t size) {
  std::mt19937_64 generator(size);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

// 64 bytes, 1 KiB, 16 KiB and 16 MiB. The sizes must stay multiples of 4, or BM_DecodeString would
// get a text of another length than the one it reports.
void SizeArguments(benchmark::internal::Benchmark* b) {
  for (const int64_t size : {int64_t{64}, int64_t{1} << 10, int64_t{16} << 10, int64_t{16} << 20}) {
    b->Arg(size);
  }
}

// Every figure counts the bytes given to the operation.
void BM_Memcpy(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const std::string source = RandomBytes(size);
  std::string destination(size, '\0');
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), size);
    // Letting the pointer escape and then clobbering memory makes the copied bytes count as read;
    // without the pair the compiler could drop the memcpy as having no effect.
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Memcpy)->Apply(SizeArguments);

void BM_EncodeString(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const std::string data = RandomBytes(size);
  for (auto _ : state) {
    // The result is a new string in each round, so its allocation is part of the figure, unlike in
    // the memcpy reference, which writes into one that exists already.
    std::string text = yoriba::EncodeString(data);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncodeString)->Apply(SizeArguments);

// The input is a Base64 text of exactly the given size (its data is 3/4 of it).
void BM_DecodeString(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  // For size 64 this takes 48 random bytes, 16 groups of 3, which encode to exactly 64 characters
  // without padding.
  const std::string text = yoriba::EncodeString(RandomBytes(size / 4 * 3));
  for (auto _ : state) {
    std::string data = yoriba::DecodeString(text);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DecodeString)->Apply(SizeArguments);

// A stream of short chat lines (about 60 bytes each) handed over in pieces
// of 4096 bytes, as a socket read would; every line is taken out.
void BM_LineReaderShortLines(benchmark::State& state) {
  std::string stream;
  size_t lines = 0;
  // Whole lines are added until the stream reaches 256 KiB, so it may end slightly above that but
  // never inside a line.
  while (stream.size() < (256 << 10)) {
    stream += yoriba::EncodeString("line " + std::to_string(lines) + " of a short chat stream");
    stream += "\r\n";
    ++lines;
  }
  // One reader serves all rounds. The stream ends with a CR LF, so a round that takes out all its
  // lines leaves no half line for the next.
  const auto reader = std::make_unique<yoriba::LineReader>();
  std::string line;
  for (auto _ : state) {
    size_t taken = 0;
    size_t found = 0;
    while (taken < stream.size()) {
      const size_t piece = std::min<size_t>(4096, stream.size() - taken);
      // Append tells how many bytes it took, and the next piece starts there, so a piece taken
      // only in part is offered again from the right place. Taking out the lines after each piece
      // makes room; the loop would not end if Append kept taking nothing.
      taken += reader->Append(std::string_view(stream).substr(taken, piece));
      while (reader->Next(line) == yoriba::LineReader::Status::kLine) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  // Counting lines as items adds a lines per second figure next to the bytes per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
}
BENCHMARK(BM_LineReaderShortLines);

constexpr std::string_view kSender = "\x83\x5e\x83\x8d\x83\x45";  // タロウ
constexpr std::string_view kDateTime = "2024/05/01 12:34:56";
constexpr std::string_view kSpokenText = "hello, everyone in this room";

// Only building the entry is timed here; the difference from BM_ChatEntryEncoded is the cost of
// its Base64 form.
void BM_ChatEntry(benchmark::State& state) {
  for (auto _ : state) {
    std::string entry = yoriba::ChatEntry(kSender, kDateTime, kSpokenText);
    benchmark::DoNotOptimize(entry.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ChatEntry);

// What a broadcast computes once before its writes: the entry, encoded.
void BM_ChatEntryEncoded(benchmark::State& state) {
  for (auto _ : state) {
    std::string line = yoriba::EncodeString(yoriba::ChatEntry(kSender, kDateTime, kSpokenText));
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ChatEntryEncoded);

// 19 bytes, with a port of the full five digits, so the transform works on a long address rather
// than a short one.
constexpr std::string_view kTokenAddress = "203.0.113.200:65535";

void BM_Encrypt(benchmark::State& state) {
  for (auto _ : state) {
    std::string hidden = yoriba::Encrypt(yoriba::kDefaultTokenKey, kTokenAddress);
    benchmark::DoNotOptimize(hidden.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Encrypt);

void BM_Decrypt(benchmark::State& state) {
  // Made once with the same key before the loop, so that only the way back is timed.
  const std::string hidden = yoriba::Encrypt(yoriba::kDefaultTokenKey, kTokenAddress);
  for (auto _ : state) {
    std::string plain = yoriba::Decrypt(yoriba::kDefaultTokenKey, hidden);
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Decrypt);

void BM_ReadToken(benchmark::State& state) {
  // The same address and port as in kTokenAddress, but given apart. The token is made outside the
  // loop, so the figure is that of reading alone.
  const std::string token = yoriba::MakeToken("203.0.113.200", 65535, yoriba::kDefaultTokenKey);
  for (auto _ : state) {
    auto target = yoriba::ReadToken(token, yoriba::kDefaultTokenKey);
    benchmark::DoNotOptimize(target);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ReadToken);

}  // namespace

BENCHMARK_MAIN();
