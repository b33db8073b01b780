// ParseRequestHead and AnswerRequest on arbitrary bytes, against a model of
// the head's grammar written over whole split lines.
//
// Input: the first byte picks the policy (trusted proxy, encrypted rooms
// only); the rest is the received bytes, up to twice the head limit.
//
// Properties: a head parses exactly when the model accepts it, with the
// model's method, path, version and Host; the head's length is where the
// model finds its empty line; the answer is a status the room gives, 400
// for what the model refuses or when bytes follow the head.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "web/request_answer.h"
#include "web/request_head.h"

namespace {

struct ModelHead {
  std::string method;
  std::string path;
  bool http11;
  std::string host;
};

FUZZ_MODEL bool Token(const std::string& text) {
  static const std::string kExtra = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || kExtra.find(c) != std::string::npos;
  });
}

FUZZ_MODEL std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

FUZZ_MODEL std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The head's length: through the first line feed that ends an empty line.
FUZZ_MODEL size_t ModelLength(const std::string& bytes) {
  std::vector<size_t> lineFeeds;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    if (!lineFeeds.empty()) {
      const size_t previous = lineFeeds.back();
      if (i == previous + 1 || (i == previous + 2 && bytes[previous + 1] == '\r')) return i + 1;
    }
    lineFeeds.push_back(i);
  }
  return 0;
}

FUZZ_MODEL std::optional<ModelHead> Model(const std::string& head) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find('\n', start);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\r') != std::string::npos) return std::nullopt;
    lines.push_back(line);
    start = end + 1;
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return std::nullopt;
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t blank = lines[0].find(' ', from);
    parts.push_back(lines[0].substr(from, blank == std::string::npos ? std::string::npos : blank - from));
    if (blank == std::string::npos) break;
    from = blank + 1;
  }
  if (parts.size() != 3 || !Token(parts[0])) return std::nullopt;
  if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") return std::nullopt;
  const std::string& target = parts[1];
  if (target.empty() || target[0] != '/' ||
      !std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7F; })) {
    return std::nullopt;
  }
  ModelHead model{parts[0], target.substr(0, target.find_first_of("?#")), parts[2] == "HTTP/1.1", {}};
  std::vector<std::string> names;
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t colon = lines[i].find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string name = Lower(lines[i].substr(0, colon));
    const std::string value = Trim(lines[i].substr(colon + 1));
    if (!Token(name)) return std::nullopt;
    for (const char c : value) {
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return std::nullopt;
    }
    if (name == "transfer-encoding" || (name == "content-length" && value != "0")) return std::nullopt;
    if (name == "host") model.host = value;
    names.push_back(name);
  }
  for (const char* once : {"host", "origin", "content-length", "upgrade", "sec-websocket-key",
                           "sec-websocket-version", "x-forwarded-proto", "x-forwarded-host"}) {
    if (std::count(names.begin(), names.end(), once) > 1) return std::nullopt;
  }
  if (model.http11 && std::count(names.begin(), names.end(), "host") == 0) return std::nullopt;
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t flags = input.ConsumeIntegral<uint8_t>();
  const std::string bytes = input.ConsumeRandomLengthString(2 * yoriba::kMaxRequestHead);

  const size_t length = yoriba::RequestHeadLength(bytes);
  FUZZ_CHECK(length == ModelLength(bytes));
  const std::string head = length > 0 ? bytes.substr(0, length) : bytes;
  const std::optional<yoriba::RequestHead> parsed = yoriba::ParseRequestHead(head);
  const std::optional<ModelHead> expected = Model(head);
  FUZZ_CHECK(parsed.has_value() == expected.has_value());
  if (parsed) {
    FUZZ_CHECK(parsed->method == expected->method);
    FUZZ_CHECK(parsed->path == expected->path);
    FUZZ_CHECK(parsed->http11 == expected->http11);
    FUZZ_CHECK(parsed->host == expected->host);
  }
  yoriba::RequestPolicy policy;
  policy.fromTrustedProxy = (flags & 1) != 0;
  policy.tlsOnly = (flags & 2) != 0;
  policy.pageTag = "\"tag\"";
  const size_t after = length > 0 ? bytes.size() - length : 0;
  const int status = yoriba::StatusCode(yoriba::AnswerRequest(parsed, after, policy));
  if (!parsed || after > 0) FUZZ_CHECK(status == 400);
  FUZZ_CHECK(status == 101 || status == 200 || status == 304 || status == 400 || status == 403 || status == 404 ||
             status == 405);
  return 0;
}
