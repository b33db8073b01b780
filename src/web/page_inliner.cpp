/*
 * Turns the page's folder into one HTML document and the Content-Security-Policy that goes with
 * it. InlinePage replaces the stylesheet, icon and script tags in turn, and each tag it finds also
 * opens the matching source in the policy. The script comes from a Bundler, which follows imports
 * depth first from main.js and joins the modules into one text. The hashes are taken from the very
 * text put between the tags, so both must come from the same string. Input outside the accepted
 * forms ends in an EConvertError.
 */
#include "web/page_inliner.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "codec/base64.h"
#include "text/convert_error.h"

namespace yoriba {
namespace {

constexpr std::string_view kStyleLink = R"(<link rel="stylesheet" href="style.css">)";
constexpr std::string_view kIconLink = R"(<link rel="icon" href="icon.svg">)";
constexpr std::string_view kModuleScript = R"(<script type="module" src="main.js"></script>)";

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

// Replaces the one occurrence of tag; false when there is none.
bool ReplaceTag(std::string& html, std::string_view tag, std::string_view replacement) {
  // The tag must match byte for byte. The second search starts one character later, so a repeated
  // tag is an error instead of being left in the page unreplaced.
  const size_t at = html.find(tag);
  if (at == std::string::npos) return false;
  if (html.find(tag, at + 1) != std::string::npos) throw EConvertError("index.html: " + std::string(tag) + " twice");
  html.replace(at, tag.size(), replacement);
  return true;
}

// Keeps the slash, so that a name can be appended directly: "lib/a.js" gives "lib/", and "main.js"
// gives an empty string.
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "./x.js" seen from the module at from.
std::string ResolveImport(const std::string& from, std::string_view specifier) {
  if (specifier.substr(0, 2) != "./") {
    throw EConvertError(from + ": imports must name a module beside it (\"./x.js\"): " + std::string(specifier));
  }
  // "./x.js" imported from "lib/a.js" becomes "lib/x.js".
  return Folder(from) + std::string(specifier.substr(2));
}

// The module named in a line 'import { a, b } from "./x.js";'.
std::string_view ImportedModule(const std::string& from, std::string_view line) {
  const size_t open = line.find('{');
  const size_t close = line.find('}');
  const size_t fromWord = line.find(" from ");
  const size_t firstQuote = line.find('"');
  const size_t lastQuote = line.rfind('"');
  // The order {, }, from, quote is checked by position, and only ";" may follow the last quote, so
  // a trailing comment or single quotes are refused. In the line above, the brace closes at 14, "
  // from " starts at 15 and the quotes stand at 21 and 28, which leaves the six characters
  // "./x.js".
  if (open == std::string_view::npos || close == std::string_view::npos || fromWord == std::string_view::npos ||
      firstQuote == std::string_view::npos || !(open < close && close < fromWord && fromWord < firstQuote) ||
      lastQuote <= firstQuote || line.substr(lastQuote + 1) != ";") {
    throw EConvertError(from + ": not a one-line named import: " + std::string(line));
  }
  return line.substr(firstQuote + 1, lastQuote - firstQuote - 1);
}

// Joins a module and its imports in dependency order. It keeps only a reference to the reader,
// which must outlive it.
class Bundler {
 public:
  explicit Bundler(const ReadPageFile& read) : read_(read) {}

  void Add(const std::string& path) {
    // The path is marked before its imports are followed, so a module imported twice is added once
    // and a cycle of imports ends here.
    if (!visited_.insert(path).second) return;
    const std::string text = read_(path);
    std::string body;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      end = end == std::string::npos ? text.size() : end + 1;
      std::string_view line(text.data() + start, end - start);
      start = end;
      std::string_view bare = line;
      while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.remove_suffix(1);
      // Lines are judged by their first characters alone: an indented import is not recognised,
      // while a line of a comment or template string that starts this way counts as one.
      if (bare.substr(0, 7) == "import " || bare.substr(0, 7) == "import{") {
        // The recursion appends the imported module to bundle_ now, while this module's text waits
        // in body. That puts every import ahead of its importer, except where a cycle leads back.
        Add(ResolveImport(path, ImportedModule(path, bare)));
        continue;
      }
      if (bare.substr(0, 15) == "export default " || bare.find("import(") != std::string_view::npos) {
        throw EConvertError(path + ": no default exports or dynamic imports: " + std::string(bare));
      }
      // "export const a = 1;" becomes "const a = 1;", since all modules end up sharing one scope.
      if (line.substr(0, 7) == "export ") line.remove_prefix(7);
      body += line;
    }
    // Without this line break the next module's first line would join this one's last.
    if (!body.empty() && body.back() != '\n') body += '\n';
    bundle_ += body;
  }

  const std::string& Bundle() const { return bundle_; }

 private:
  const ReadPageFile& read_;
  std::set<std::string> visited_;
  std::string bundle_;
};

}  // namespace

std::string HashSource(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return "'sha256-" + EncodeString(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest)) + "'";
}

InlinedPage InlinePage(const ReadPageFile& read) {
  InlinedPage page{read("index.html"), {}};
  // A source stays 'none' unless its tag is in the page, so a page without a script permits none.
  std::string scriptSource = "'none'";
  std::string styleSource = "'none'";
  std::string imageSource = "'none'";

  if (page.html.find(kStyleLink) != std::string::npos) {
    const std::string style = read("style.css");
    // An HTML parser ends the element at this text in any letter case, even inside a CSS string or
    // comment, and the rest would spill into the page.
    if (ContainsIgnoringCase(style, "</style")) throw EConvertError("style.css: holds </style");
    // The tag is known to be there, so the result is not needed; the call still throws when the
    // tag comes twice.
    ReplaceTag(page.html, kStyleLink, "<style>" + style + "</style>");
    styleSource = HashSource(style);
  }
  if (page.html.find(kIconLink) != std::string::npos) {
    ReplaceTag(page.html, kIconLink,
               R"(<link rel="icon" href="data:image/svg+xml;base64,)" + EncodeString(read("icon.svg")) + R"(">)");
    imageSource = "data:";
  }
  if (page.html.find(kModuleScript) != std::string::npos) {
    Bundler bundler(read);
    bundler.Add("main.js");
    const std::string& script = bundler.Bundle();
    if (ContainsIgnoringCase(script, "</script")) throw EConvertError("main.js: a module holds </script");
    ReplaceTag(page.html, kModuleScript, "<script type=\"module\">" + script + "</script>");
    scriptSource = HashSource(script);
  }
  page.securityPolicy = "default-src 'none'; script-src " + scriptSource + "; style-src " + styleSource +
                        "; img-src " + imageSource +
                        "; connect-src 'self'; base-uri 'none'; frame-ancestors 'none'";
  return page;
}

}  // namespace yoriba
