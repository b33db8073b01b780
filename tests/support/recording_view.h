#pragma once

// A GuestView that writes down every call, for checking what the guest did.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "guest/guest_view.h"

namespace yoriba::test {

class RecordingView : public GuestView {
 public:
  // One entry per call, one "append:" entry per appended text.
  std::vector<std::string> calls;
  // How many texts each call of AppendMessages brought.
  std::vector<size_t> appendSizes;
  // Runs inside ReportError, while the poll that hit the error is running.
  std::function<void()> whileReporting;
  // When set, DrawPiece throws this message.
  std::string drawError;

  void AppendMessages(const std::vector<std::string>& texts) override {
    appendSizes.push_back(texts.size());
    for (const std::string& text : texts) calls.push_back("append:" + text);
  }
  void ReplaceNicknames(const std::vector<std::string>& names) override {
    std::string joined;
    for (const std::string& name : names) joined += "[" + name + "]";
    calls.push_back("names:" + joined);
  }
  void SetJoinedMark(bool joined) override { calls.push_back(joined ? "mark:on" : "mark:off"); }
  void ConnectionLost() override { calls.push_back("lost"); }
  void DrawPiece(std::string_view payload) override {
    calls.push_back("draw:" + std::string(payload));
    if (!drawError.empty()) throw std::runtime_error(drawError);
  }
  void DrawStyledPiece(const StyledPiece& piece) override {
    char pen[32];
    std::snprintf(pen, sizeof pen, "%06X/%d", static_cast<unsigned>(piece.pen.colour), static_cast<int>(piece.pen.width));
    std::string call = "styled:" + std::string(pen);
    for (const StrokePoint& point : piece.points) call += ":" + std::to_string(point.x) + "," + std::to_string(point.y);
    calls.push_back(call);
  }
  void ClearWhiteboard() override { calls.push_back("clear"); }
  void RepaintWhiteboard() override { calls.push_back("repaint"); }
  void ReportError(const std::exception& error) override {
    calls.push_back(std::string("error:") + error.what());
    if (whileReporting) whileReporting();
  }
  void AddDebugLine(std::string_view message) override { calls.push_back("debug:" + std::string(message)); }

  // The calls that start with prefix, in order.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      if (call.starts_with(prefix)) found.push_back(call);
    }
    return found;
  }
};

}  // namespace yoriba::test
