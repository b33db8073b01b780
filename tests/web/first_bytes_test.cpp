/*
 * Checks how a connection's opening bytes are sorted into TLS, HTTP, plain or not yet decided,
 * with a table of inputs run through ClassifyFirstBytes.
 */
#include "web/first_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace yoriba {
namespace {

// A blank among the first eight bytes means a request, so "ABCDEFG " is HTTP while "ABCDEFGH ",
// whose blank is the ninth, is plain. A line feed before a blank, or eight bytes with neither,
// also means plain; fewer with neither stay undecided unless the first is 0x16.
TEST(FirstBytesTest, DecidesAfterABlankAnLineFeedOrEightBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    FirstBytesKind kind;
  };
  const Case cases[] = {
      {"nothing yet", "", FirstBytesKind::kUndecided},
      {"TLS record at once", "\x16", FirstBytesKind::kTls},
      {"GET request", "GET / HTTP/1.1\r\n", FirstBytesKind::kHttp},
      {"GET before its blank", "GET", FirstBytesKind::kUndecided},
      {"longest method", "OPTIONS * HTTP/1.1", FirstBytesKind::kHttp},
      {"blank at the eighth byte", "ABCDEFG ", FirstBytesKind::kHttp},
      {"blank after eight bytes", "ABCDEFGH ", FirstBytesKind::kPlain},
      {"eight bytes of Base64", "gsOCqIKk", FirstBytesKind::kPlain},
      {"seven bytes of Base64", "gsOCqIK", FirstBytesKind::kUndecided},
      // POST and HEAD are Base64 too; only the blank tells a request.
      {"Base64 that reads POST", "POSTgsOC", FirstBytesKind::kPlain},
      {"HEAD then a blank", "HEAD / HTTP/1.0", FirstBytesKind::kHttp},
      {"short line", "YQ==\r\n", FirstBytesKind::kPlain},
      {"empty line", "\n", FirstBytesKind::kPlain},
      {"line feed before a blank", "AB\n ", FirstBytesKind::kPlain},
      {"0x16 later is not TLS", "A\x16", FirstBytesKind::kUndecided},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyFirstBytes(c.bytes), c.kind) << c.name;
}

}  // namespace
}  // namespace yoriba
