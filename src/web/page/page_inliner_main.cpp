// Build step: inlines the web page's folder into one document and writes
// it, with its Content-Security-Policy, as a C++ source file.
//   yoriba_page_inliner FOLDER OUTPUT.cpp

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "text/convert_error.h"
#include "web/page_inliner.h"

namespace {

void WriteBytes(std::ostream& out, const char* name, const std::string& bytes) {
  out << "const char " << name << "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n";
    out << static_cast<int>(static_cast<signed char>(bytes[i])) << ",";
  }
  out << "0};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: yoriba_page_inliner FOLDER OUTPUT.cpp\n";
    return 2;
  }
  const std::string folder = argv[1];
  try {
    const yoriba::InlinedPage page = yoriba::InlinePage([&](const std::string& path) {
      std::ifstream file(folder + "/" + path, std::ios::binary);
      if (!file) throw yoriba::EConvertError(folder + "/" + path + ": cannot be read");
      std::ostringstream text;
      text << file.rdbuf();
      return text.str();
    });
    std::ofstream out(argv[2], std::ios::binary);
    out << "// Made by yoriba_page_inliner from " << folder << "; do not edit.\n"
        << "#include \"web/page/built_in_page.h\"\n\nnamespace yoriba {\nnamespace {\n";
    WriteBytes(out, "kHtml", page.html);
    WriteBytes(out, "kPolicy", page.securityPolicy);
    out << "}  // namespace\n\n"
        << "std::string_view BuiltInPageHtml() { return {kHtml, sizeof kHtml - 1}; }\n"
        << "std::string_view BuiltInPageSecurityPolicy() { return {kPolicy, sizeof kPolicy - 1}; }\n\n"
        << "}  // namespace yoriba\n";
    if (!out) throw yoriba::EConvertError(std::string(argv[2]) + ": cannot be written");
  } catch (const yoriba::EConvertError& error) {
    std::cerr << "yoriba_page_inliner: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
