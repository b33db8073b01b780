/*
 * Runs DebugLinePrinter against a real pipe and reads back what came out: one test for the
 * conversion from Shift_JIS to UTF-8, one for handing lines over while the stream is blocked. In
 * both the printer is destroyed before the stream is closed, because its destructor still prints
 * queued lines, and ReadAll returns once the write end is closed.
 */
#include "host/debug_line_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace yoriba {
namespace {

// A pipe whose write end is a stdio stream, and everything read from it.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
    readFd_ = ends[0];
    writeFd_ = ends[1];
  }
  ~Pipe() {
    if (stream_ != nullptr) std::fclose(stream_);
    ::close(readFd_);
  }

  // Fills the pipe so that the next write blocks.
  void Fill() {
    // Non-blocking just for the filling, so that a full pipe makes write fail instead of hanging
    // the test; cleared afterwards so that the printer meets a stream that really blocks.
    fcntl(writeFd_, F_SETFL, O_NONBLOCK);
    const std::string chunk(4096, '#');
    while (write(writeFd_, chunk.data(), chunk.size()) > 0) filled_ += chunk.size();
    fcntl(writeFd_, F_SETFL, 0);
  }

  std::FILE* Stream() {
    stream_ = fdopen(writeFd_, "w");
    return stream_;
  }
  void CloseStream() {
    std::fclose(stream_);
    stream_ = nullptr;
  }

  // Everything until the write end closes, without the filling.
  std::string ReadAll() {
    std::string text;
    char chunk[65536];
    ssize_t got;
    while ((got = read(readFd_, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
    // The filling went in first, so cutting off its length leaves what came through the stream.
    return text.substr(filled_);
  }

 private:
  int readFd_ = -1;
  int writeFd_ = -1;
  std::FILE* stream_ = nullptr;
  size_t filled_ = 0;
};

TEST(DebugLinePrinterTest, PrintsEachLineAsUtf8InOrder) {
  Pipe pipe;
  {
    DebugLinePrinter printer(pipe.Stream());
    printer.HandOver("2024/01/02 3:04:05 Logging In \x91\xbe\x98\x59");  // 太郎
    printer.HandOver("second");
  }
  pipe.CloseStream();
  EXPECT_EQ(pipe.ReadAll(), "2024/01/02 3:04:05 Logging In 太郎\nsecond\n");
}

TEST(DebugLinePrinterTest, HandingOverNeverWaitsForABlockedStream) {
  Pipe pipe;
  pipe.Fill();
  auto printer = std::make_unique<DebugLinePrinter>(pipe.Stream());
  constexpr int kLines = 1000;
  auto handingOver = std::async(std::launch::async, [&] {
    for (int i = 0; i < kLines; ++i) printer->HandOver(std::to_string(i));
  });
  ASSERT_EQ(handingOver.wait_for(std::chrono::seconds(3)), std::future_status::ready);

  // The reader has to run beside the destructor: the pipe is still full, and the printer cannot
  // finish until someone drains it.
  auto reading = std::async(std::launch::async, [&] { return pipe.ReadAll(); });
  printer.reset();  // prints everything queued
  pipe.CloseStream();
  ASSERT_EQ(reading.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  std::string expected;
  for (int i = 0; i < kLines; ++i) expected += std::to_string(i) + "\n";
  EXPECT_EQ(reading.get(), expected);
}

}  // namespace
}  // namespace yoriba
