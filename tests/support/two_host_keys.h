#pragma once

// A test suite with two host keys, made once for the whole suite (making a
// key takes a while) in a directory of its own, removed after the suite:
// key_ is the room's, otherKey_ one a guest does not expect.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tls/host_key.h"

namespace yoriba::test {

class TwoHostKeysTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/yoriba-host-keys-XXXXXX";
    directory_ = mkdtemp(pattern);
    key_ = new HostKey(LoadOrMakeHostKey(directory_ + "/host-key.pem"));
    otherKey_ = new HostKey(LoadOrMakeHostKey(directory_ + "/other-key.pem"));
  }
  static void TearDownTestSuite() {
    delete key_;
    delete otherKey_;
    std::filesystem::remove_all(directory_);
  }

  static inline std::string directory_;
  static inline HostKey* key_ = nullptr;
  static inline HostKey* otherKey_ = nullptr;
};

}  // namespace yoriba::test
