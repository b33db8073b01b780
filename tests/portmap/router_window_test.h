#pragma once

// The real window, headless, inside the fake home network's LAN with a
// router of the given kind; the window's threads start in the LAN.

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "instance.h"
#include "router_rig.h"

namespace yoriba {

inline const QString kOutside = QString::fromUtf8(test::kOutsideAddress);

template <test::RouterRig::Kind kRouter>
class RouterWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rig.Failure(), "") << "the router rig could not be set up";
    lan.emplace(rig.Lan());  // the window's threads start in the LAN
    port = test::FreePort();
    app.emplace();
  }
  void TearDown() override {
    app.reset();
    lan.reset();
  }

  bool DebugHas(const QString& text) { return app->form1.DbgLog->toPlainText().contains(text); }
  bool Forwarded() {
    return rig.Forwardings().find("dport " + std::to_string(port) + " dnat") != std::string::npos;
  }
  QString Removed() const {
    return QStringLiteral("PortMap: UPnP: removed ") + kOutside + u':' + QString::number(port);
  }

  test::RouterRig rig{kRouter};
  std::optional<test::InNamespace> lan;
  uint16_t port = 0;
  std::optional<test::Instance> app;
};

}  // namespace yoriba
