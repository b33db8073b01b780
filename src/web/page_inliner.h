#pragma once

// One HTML document from the web page's folder, served without further
// requests but its WebSocket: the stylesheet becomes a <style>, the icon a
// data: URL, and main.js with every module it reaches one inline module
// script.
//
// The folder's page follows a few rules so that this stays simple:
//   <link rel="stylesheet" href="style.css">
//   <link rel="icon" href="icon.svg">
//   <script type="module" src="main.js"></script>
// appear exactly so; modules import only with one-line named imports
//   import { a, b } from "./x.js";
// never export default and never import dynamically, and their top-level
// names differ from each other's. Modules are placed after the modules
// they import, their import lines removed and "export " dropped at the
// start of a line. Anything else is an EConvertError naming the file.
//
// The inline script and style are allowed by their SHA-256 hashes in the
// Content-Security-Policy, which lets the page connect only to its own
// origin and load nothing.

#include <functional>
#include <string>

namespace yoriba {

struct InlinedPage {
  std::string html;
  std::string securityPolicy;
};

// The text of a file of the folder by its path inside it; throws
// EConvertError when there is none.
using ReadPageFile = std::function<std::string(const std::string& path)>;

InlinedPage InlinePage(const ReadPageFile& read);

// "'sha256-…'" of the text, as a Content-Security-Policy source.
std::string HashSource(std::string_view text);

}  // namespace yoriba
