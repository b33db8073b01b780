#include "protocol/chat_entry.h"

#include <gtest/gtest.h>

#include "protocol/fixed_texts.h"

namespace yoriba {
namespace {

TEST(ChatEntryTest, LayoutAsBytes) {
  EXPECT_EQ(ChatEntry("Taro", "2024/06/01 9:05:00", "hello"),
            "\x81\x46Taro\x81\x46"
            "2024/06/01 9:05:00\r\nhello\r\n");
}

TEST(ChatEntryTest, PartsAreTakenUnchanged) {
  EXPECT_EQ(ChatEntry(" A ", "", " two\r\nlines "),
            "\x81\x46 A \x81\x46\r\n two\r\nlines \r\n");
  EXPECT_EQ(ChatEntry("", "", ""), "\x81\x46\x81\x46\r\n\r\n");
}

TEST(ChatEntryTest, HostVoiceGreeting) {
  const std::string entry = ChatEntry(kHostVoice, "2024/06/01", kGreeting);
  EXPECT_EQ(entry, "\x81\x46" + std::string(kHostVoice) + "\x81\x46" + "2024/06/01\r\n" +
                       std::string(kGreeting) + "\r\n");
}

}  // namespace
}  // namespace yoriba
