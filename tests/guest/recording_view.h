#pragma once

// A GuestView that writes down every call, for checking what the guest did.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "guest/guest_view.h"

namespace yoriba::testing {

class RecordingView : public GuestView {
 public:
  std::vector<std::string> calls;
  // Runs inside ReportError, while the poll that hit the error is running.
  std::function<void()> whileReporting;
  // When set, DrawPiece throws this message.
  std::string drawError;

  void AppendMessage(const std::string& text) override { calls.push_back("append:" + text); }
  void ReplaceNicknames(const std::vector<std::string>& names) override {
    std::string joined;
    for (const std::string& name : names) joined += "[" + name + "]";
    calls.push_back("names:" + joined);
  }
  void SetJoinedMark(bool joined) override { calls.push_back(joined ? "mark:on" : "mark:off"); }
  void DrawPiece(std::string_view payload) override {
    calls.push_back("draw:" + std::string(payload));
    if (!drawError.empty()) throw std::runtime_error(drawError);
  }
  void ClearWhiteboard() override { calls.push_back("clear"); }
  void ReportError(const std::exception& error) override {
    calls.push_back(std::string("error:") + error.what());
    if (whileReporting) whileReporting();
  }
};

}  // namespace yoriba::testing
