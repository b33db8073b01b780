/*
 * Exercises LoadOrMakeHostKey on real files: it makes a key where none exists, loads the same one
 * afterwards, and throws TlsError rather than replace a file it cannot use. Each test works in a
 * temporary directory of its own, made before it and removed with all its content after it. Keys
 * are compared through their fingerprints.
 */
#include "tls/host_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tls/tls_error.h"

namespace yoriba {
namespace {

class HostKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/yoriba-host-key-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string directory_;
};

TEST_F(HostKeyTest, MadeOnceKeptAfterwardsAndNewWhenDeleted) {
  // Directories that do not exist yet, as on a first hosting.
  const std::string path = directory_ + "/data/yoriba/host-key.pem";
  const HostKey made = LoadOrMakeHostKey(path);
  // 43 characters are what 32 bytes take in Base64url without padding: 256 bits at six per
  // character, rounded up.
  EXPECT_EQ(made.fingerprint.size(), 43u);
  EXPECT_EQ(made.fingerprint.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos)
      << made.fingerprint;

  struct stat file{};
  ASSERT_EQ(stat(path.c_str(), &file), 0);
  // The mask drops the file type and keeps the permission and special bits, so the match is exact:
  // nobody but the owner may read the key.
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  ASSERT_EQ(stat((directory_ + "/data/yoriba").c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 07777, 0700u);
  EXPECT_EQ(EVP_PKEY_get_id(made.key.get()), EVP_PKEY_ED25519);

  const HostKey reloaded = LoadOrMakeHostKey(path);
  EXPECT_EQ(reloaded.fingerprint, made.fingerprint);
  // No stray temporary files beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_ + "/data/yoriba"), {}), 1);

  std::filesystem::remove(path);
  const HostKey renewed = LoadOrMakeHostKey(path);
  EXPECT_NE(renewed.fingerprint, made.fingerprint);
  EXPECT_EQ(LoadOrMakeHostKey(path).fingerprint, renewed.fingerprint);
}

TEST_F(HostKeyTest, FilesThatHoldNoKeyAreNotOverwritten) {
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not PEM", "hello\n"},
      {"key without its certificate", ""},  // filled below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = directory_ + "/" + c.name;
    std::string content = c.content;
    // This content can only be made at run time: a complete file is written elsewhere, read back
    // and cut off where its certificate begins, which leaves the private key alone.
    if (std::string(c.name) == "key without its certificate") {
      const std::string whole = directory_ + "/whole.pem";
      LoadOrMakeHostKey(whole);
      std::ifstream in(whole);
      content.assign(std::istreambuf_iterator<char>(in), {});
      content.erase(content.find("-----BEGIN CERTIFICATE-----"));
    }
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the load.
    std::ofstream(path) << content;
    try {
      LoadOrMakeHostKey(path);
      // A recorded failure is not an exception, so the handler below cannot hide it.
      ADD_FAILURE() << "loaded";
    } catch (const TlsError& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    // The refused file must still hold the same bytes, as it may be a key that its owner can
    // repair.
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
  }
}

TEST_F(HostKeyTest, UnwritablePlaceSaysWhere) {
  const std::string blocker = directory_ + "/file";
  std::ofstream(blocker) << "x";
  const std::string path = blocker + "/host-key.pem";  // a directory that is a file
  try {
    LoadOrMakeHostKey(path);
    ADD_FAILURE() << "made";
  } catch (const TlsError& error) {
    // Only the directory is looked for, so the message may name the key file or the parent that
    // could not be made.
    EXPECT_NE(std::string(error.what()).find(directory_), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace yoriba
