/*
 * Checks where the token key comes from: TokenKeyFromEnvironment takes the environment variable,
 * converted from UTF-8 to Shift-JIS, or the built-in key when the variable is not set. The
 * environment belongs to the whole process, so each test that changes it holds a guard object that
 * restores the earlier state at the end of its scope.
 */
#include "token/token_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "text/cp932.h"

namespace yoriba {
namespace {

// Sets or removes the variable for one test and puts back what was there.
class TokenKeyVariable {
 public:
  TokenKeyVariable() {
    // The value is copied at once, because a later setenv may invalidate the pointer that getenv
    // gave.
    if (const char* value = std::getenv(kTokenKeyVariable)) saved_ = value;
  }
  ~TokenKeyVariable() {
    if (saved_) {
      setenv(kTokenKeyVariable, saved_->c_str(), 1);
    } else {
      unsetenv(kTokenKeyVariable);
    }
  }
  // A failed assertion here leaves only this method; the calling test goes on.
  void Set(const char* value) { ASSERT_EQ(setenv(kTokenKeyVariable, value, 1), 0); }
  void Unset() { ASSERT_EQ(unsetenv(kTokenKeyVariable), 0); }

 private:
  // Empty means the variable was not set, which differs from being set to an empty string.
  std::optional<std::string> saved_;
};

TEST(TokenKeyTest, DefaultKeyIsSixteenShiftJisBytes) {
  EXPECT_EQ(kDefaultTokenKey.size(), 16u);
  EXPECT_EQ(kDefaultTokenKey, "\x8C\x8E\x8C\xF5\xB6\xC6\xB8\x81\x96[o_o]\x81\x94");
  EXPECT_EQ(Cp932ToUtf8(kDefaultTokenKey), "月光ｶﾆｸ＊[o_o]＃");
  EXPECT_STREQ(kTokenKeyVariable, "YORIBA_TOKEN_KEY");
}

TEST(TokenKeyTest, UnsetGivesTheDefault) {
  TokenKeyVariable variable;
  // The variable may be set in the shell that started the tests.
  variable.Unset();
  EXPECT_EQ(TokenKeyFromEnvironment(), kDefaultTokenKey);
}

TEST(TokenKeyTest, SetValueIsConvertedToShiftJis) {
  TokenKeyVariable variable;
  variable.Set("月光");
  EXPECT_EQ(TokenKeyFromEnvironment(), "\x8C\x8E\x8C\xF5");
  variable.Set("ab");
  EXPECT_EQ(TokenKeyFromEnvironment(), "ab");
  variable.Set("a longer key");
  EXPECT_EQ(TokenKeyFromEnvironment(), "a longer key");
}

// Set but empty is a choice of its own and must not fall back to the default.
TEST(TokenKeyTest, EmptyValueIsAnEmptyKey) {
  TokenKeyVariable variable;
  variable.Set("");
  EXPECT_EQ(TokenKeyFromEnvironment(), "");
}

TEST(TokenKeyTest, OneByteValueIsRefusedNamingTheVariable) {
  TokenKeyVariable variable;
  // "ｱ" is three bytes of UTF-8 but one byte of Shift-JIS.
  for (const char* value : {"A", "ｱ"}) {
    variable.Set(value);
    try {
      TokenKeyFromEnvironment();
      ADD_FAILURE() << "no error for " << value;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("YORIBA_TOKEN_KEY"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("one byte"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace yoriba
