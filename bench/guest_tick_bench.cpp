// What one tick of the guest's poll costs with many lines waiting: the whole
// window as the view (message page shown, offscreen), a stand-in host on a
// real loopback socket, chat entries as a host wraps them.
//
//   BM_TickWithinBudget/N    one tick as the program runs it, on the steady
//                            clock; "lines" is how many it handled
//   BM_TickWithoutBudget/N   one tick on a clock that never moves, which
//                            handles all N: what the budget keeps a tick from
//   BM_LogAppend/N/batch     N entries into the message log, one edit per
//                            entry (0) or one edit for all (1)
//   BM_LogAppendToLongLog    one edit of 100 entries onto a log that holds
//                            30,000 at the start (90,000 lines) and grows by
//                            each round: a long session
//   BM_BoardCatchUp/P        a newcomer's full board history (256 KiB of
//                            P-point stroke pieces: 64 for long strokes, 2
//                            for clicks) drawn by the real poll: "ticks" is
//                            how many 100 ms ticks it takes, "pieces" how
//                            many lines, so as many ticks for a reader that
//                            takes one line per tick
//   BM_MessageLogAppend/N    N entries through the window's message log
//                            (styled headers, the 5,000-entry cap)
//
// Run with QT_QPA_PLATFORM=offscreen (set here when unset).

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/base64.h"
#include "guest/room_guest.h"
#include "host/board_history.h"
#include "token/token_key.h"
#include "ui/board_page.h"
#include "ui/log_pane.h"
#include "ui/main_window.h"
#include "ui/message_log.h"
#include "ui/screen_text.h"

namespace {

using yoriba::RoomGuest;
using yoriba::TForm1;

// "：Jiro：2026/12/15 9:30:00" CR LF text CR LF, Shift-JIS.
std::string Entry(int i) {
  return "\x81\x46" "Jiro\x81\x46" "2026/12/15 9:30:00\r\n" "a line of chat, number " + std::to_string(i) +
         "\r\n";
}

// A listening socket on 127.0.0.1 that takes one guest and writes bursts to
// it without waiting: its send buffer is made large enough for the biggest.
class BurstHost {
 public:
  BurstHost() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("listen");
    }
    port_ = ntohs(address.sin_port);
  }
  ~BurstHost() {
    if (connection_ >= 0) close(connection_);
    close(listener_);
  }

  uint16_t Port() const { return port_; }

  void Accept() {
    pollfd readable{listener_, POLLIN, 0};
    if (poll(&readable, 1, 3000) != 1) throw std::runtime_error("no guest");
    connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int size = 64 << 20;
    // Forced past the system's limit where allowed (as root), else capped.
    if (setsockopt(connection_, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0) {
      setsockopt(connection_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
  }

  void Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = send(connection_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) throw std::runtime_error("the burst does not fit the send buffer");
      sent += static_cast<size_t>(n);
    }
  }

 private:
  int listener_ = -1;
  int connection_ = -1;
  uint16_t port_ = 0;
};

// The window joined to a burst host, the message page in front.
struct JoinedWindow {
  JoinedWindow() {
    form1.Timer1->stop();  // the benchmark runs the ticks
    form1.PageControl1->setCurrentWidget(form1.TabSheet2);
    form1.show();
    QApplication::processEvents();
    form1.Guest().Nickname = "Taro";
    form1.Guest().Connect("127.0.0.1", host.Port());
    host.Accept();
  }

  // Sends count entries, each as one chat line.
  void SendEntries(int count) {
    std::string burst;
    for (int i = 0; i < count; ++i) burst += yoriba::EncodeString(Entry(i)) + "\r\n";
    host.Send(burst);
  }

  int Blocks() const { return form1.MsgLog->document()->blockCount(); }

  // An empty log, with the paint and layout that follow a tick done.
  void Reset() {
    form1.MsgLog->clear();
    QApplication::processEvents();
  }

  BurstHost host;
  TForm1 form1{std::string(yoriba::kDefaultTokenKey)};
};

// Each entry shows as three lines of the log.
constexpr int kBlocksPerEntry = 3;

void Tick(benchmark::State& state, bool withBudget) {
  const int count = static_cast<int>(state.range(0));
  JoinedWindow window;
  const RoomGuest::TickClock frozen = [] { return std::chrono::steady_clock::time_point{}; };
  if (!withBudget) window.form1.Guest().UseTickClock(frozen);
  int64_t handled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    window.Reset();
    const int blocksBefore = window.Blocks();
    window.SendEntries(count);
    state.ResumeTiming();

    window.form1.Guest().Poll();

    state.PauseTiming();
    handled += (window.Blocks() - blocksBefore) / kBlocksPerEntry;
    // The rest of the burst, untimed, so that the next round starts empty.
    window.form1.Guest().UseTickClock(frozen);
    while (window.Blocks() - blocksBefore < count * kBlocksPerEntry) window.form1.Guest().Poll();
    if (withBudget) window.form1.Guest().UseTickClock(std::chrono::steady_clock::now);
    state.ResumeTiming();
  }
  state.counters["lines"] = benchmark::Counter(static_cast<double>(handled) / static_cast<double>(state.iterations()));
}

void BM_TickWithinBudget(benchmark::State& state) { Tick(state, true); }
void BM_TickWithoutBudget(benchmark::State& state) { Tick(state, false); }
BENCHMARK(BM_TickWithinBudget)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickWithoutBudget)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LogAppend(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool batch = state.range(1) != 0;
  JoinedWindow window;
  QStringList entries;
  for (int i = 0; i < count; ++i) entries << yoriba::ScreenText(Entry(i));
  for (auto _ : state) {
    state.PauseTiming();
    window.Reset();
    state.ResumeTiming();
    if (batch) {
      yoriba::AppendToLog(*window.form1.MsgLog, entries);
    } else {
      for (const QString& entry : entries) yoriba::AppendToLog(*window.form1.MsgLog, entry);
    }
  }
}
BENCHMARK(BM_LogAppend)
    ->ArgsProduct({{10, 50, 100, 1000, 10000}, {0, 1}})
    ->ArgNames({"entries", "batch"})
    ->Unit(benchmark::kMillisecond);

void BM_LogAppendToLongLog(benchmark::State& state) {
  JoinedWindow window;
  QStringList earlier;
  for (int i = 0; i < 30000; ++i) earlier << yoriba::ScreenText(Entry(i));
  yoriba::AppendToLog(*window.form1.MsgLog, earlier);
  QApplication::processEvents();
  QStringList entries;
  for (int i = 0; i < 100; ++i) entries << yoriba::ScreenText(Entry(i));
  for (auto _ : state) {
    yoriba::AppendToLog(*window.form1.MsgLog, entries);
    state.PauseTiming();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LogAppendToLongLog)->Unit(benchmark::kMillisecond);

// A piece of a scribble across the board, as a whiteboard sends it.
std::string Piece(int number, int points) {
  std::string piece = "@DRAW:";
  for (int point = 0; point < points; ++point) {
    piece += std::to_string(100 + (number * 7 + point * 5) % 500) + ":" + std::to_string(100 + (number * 3 + point * 11) % 300) + ":";
  }
  return piece;
}

void BM_BoardCatchUp(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  JoinedWindow window;
  window.form1.PageControl1->setCurrentWidget(window.form1.WhiteBoard);
  // The newest pieces that fit the host's history, as it would send them.
  std::string history;
  int pieces = 0;
  while (true) {
    const std::string line = yoriba::EncodeString(Piece(pieces, points)) + "\r\n";
    if (history.size() + line.size() > yoriba::BoardHistory::kMaxBytes) break;
    history += line;
    ++pieces;
  }
  const std::string marker = yoriba::EncodeString(Entry(0)) + "\r\n";
  int64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    window.Reset();
    window.form1.Board().Clear();
    const int blocksBefore = window.Blocks();
    window.host.Send(history + marker);
    state.ResumeTiming();
    while (window.Blocks() == blocksBefore) {
      window.form1.Guest().Poll();
      ++ticks;
    }
  }
  state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks) / static_cast<double>(state.iterations()));
  state.counters["pieces"] = pieces;
}
BENCHMARK(BM_BoardCatchUp)->Arg(64)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_MessageLogAppend(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  JoinedWindow window;
  std::vector<std::string> entries;
  for (int i = 0; i < count; ++i) entries.push_back(Entry(i));
  yoriba::MessageLog log(*window.form1.MsgLog);
  for (auto _ : state) {
    state.PauseTiming();
    window.Reset();
    state.ResumeTiming();
    log.Append(entries);
  }
}
BENCHMARK(BM_MessageLogAppend)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
