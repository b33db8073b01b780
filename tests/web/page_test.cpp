/*
 * Checks how a page is packed into one HTML text and how it is filled in for serving. InlinePage
 * pulls stylesheet, icon and modules in through a loader callback, here backed by a map of small
 * files, and returns the HTML with a matching security policy. FillPage then puts the escaped
 * invite link in place of the placeholder and tags the result. The last test looks at the built-in
 * page itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "text/convert_error.h"
#include "web/page/built_in_page.h"
#include "web/page_document.h"
#include "web/page_inliner.h"

namespace yoriba {
namespace {

using Files = std::map<std::string, std::string>;

// Serves InlinePage from the map. A path that is not in it throws EConvertError, which is how the
// "missing module" case below gets its error.
InlinedPage Inline(const Files& files) {
  return InlinePage([&](const std::string& path) {
    const auto file = files.find(path);
    if (file == files.end()) throw EConvertError(path + ": cannot be read");
    return file->second;
  });
}

// main.js and view.js both import wire.js, so this page tests the order of modules and that a
// shared one is written only once.
const Files kPage = {
    {"index.html",
     "<html><head><link rel=\"stylesheet\" href=\"style.css\"><link rel=\"icon\" href=\"icon.svg\"></head>"
     "<body><a href=\"%INVITE_LINK%\">x</a><script type=\"module\" src=\"main.js\"></script></body></html>"},
    {"style.css", "p { color: red; }\n"},
    {"icon.svg", "<svg/>"},
    {"main.js", "import { view } from \"./view.js\";\nimport { wire } from \"./wire.js\";\nview(wire());\n"},
    {"view.js", "import { wire } from \"./wire.js\";\nexport function view(x) { return x; }\n"},
    {"wire.js", "export const line = 1;\nexport function wire() {\n  return line;\n}\n"},
};

TEST(PageInlinerTest, InlinesStyleIconAndModulesInDependencyOrder) {
  const InlinedPage page = Inline(kPage);
  // Modules come before those that import them: wire, view, main. Import lines and the word export
  // are gone.
  const std::string script =
      "const line = 1;\nfunction wire() {\n  return line;\n}\n"
      "function view(x) { return x; }\n"
      "view(wire());\n";
  EXPECT_EQ(page.html,
            "<html><head><style>p { color: red; }\n</style>"
            "<link rel=\"icon\" href=\"data:image/svg+xml;base64,PHN2Zy8+\"></head>"
            "<body><a href=\"%INVITE_LINK%\">x</a><script type=\"module\">" +
                script + "</script></body></html>");
  // The hashes cover the exact text between the tags, final line feeds included, or a browser
  // would refuse the inline script and style.
  EXPECT_EQ(page.securityPolicy, "default-src 'none'; script-src " + HashSource(script) + "; style-src " +
                                     HashSource("p { color: red; }\n") +
                                     "; img-src data:; connect-src 'self'; base-uri 'none'; frame-ancestors 'none'");
  // The value browsers compare: Base64 of SHA-256 ("abc" from FIPS 180-2).
  EXPECT_EQ(HashSource("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

TEST(PageInlinerTest, RefusesWhatItCannotInlineSafely) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
  };
  const Case cases[] = {
      {"default export", "wire.js", "export default function wire() {}\n"},
      {"dynamic import", "view.js", "const m = import(\"./x.js\");\n"},
      {"import over two lines", "main.js", "import {\n  view } from \"./view.js\";\n"},
      {"import from a package", "main.js", "import { view } from \"view\";\n"},
      {"missing module", "main.js", "import { gone } from \"./gone.js\";\n"},
      {"script end inside a module", "wire.js", "const s = \"</script>\";\n"},
      {"style end inside the stylesheet", "style.css", "</STYLE>"},
  };
  for (const Case& c : cases) {
    Files files = kPage;
    files[c.file] = c.text;
    EXPECT_THROW(Inline(files), EConvertError) << c.name;
  }
}

TEST(PageDocumentTest, FillsEveryPlaceholderEscapedAndTagsTheBytes) {
  // The link lands once in an attribute and once in text, so quotes are escaped as well as angle
  // brackets and the ampersand.
  const ServedPage page = FillPage("<a href=\"%INVITE_LINK%\">%INVITE_LINK%</a>", "yoriba:YR\"<&>'");
  EXPECT_EQ(page.bytes,
            "<a href=\"yoriba:YR&quot;&lt;&amp;&gt;&#39;\">yoriba:YR&quot;&lt;&amp;&gt;&#39;</a>");
  EXPECT_EQ(page.tag.size(), 34u);
  EXPECT_EQ(page.tag.front(), '"');
  EXPECT_EQ(FillPage("%INVITE_LINK%", "yoriba:YRa").tag, FillPage("%INVITE_LINK%", "yoriba:YRa").tag);
  EXPECT_NE(FillPage("%INVITE_LINK%", "yoriba:YRa").tag, FillPage("%INVITE_LINK%", "yoriba:YRb").tag);
}

TEST(PageDocumentTest, TheBuiltPageCarriesThePlaceholderAndItsPolicy) {
  // FillPage needs the placeholder in the page, or it would be served without its link.
  EXPECT_NE(BuiltInPageHtml().find(kInviteLinkPlaceholder), std::string_view::npos);
  EXPECT_NE(BuiltInPageSecurityPolicy().find("connect-src 'self'"), std::string_view::npos);
}

}  // namespace
}  // namespace yoriba
