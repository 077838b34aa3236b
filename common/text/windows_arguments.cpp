#include "common/text/windows_arguments.h"

namespace zorv {

std::vector<std::string> SplitWindowsArguments(std::string_view text, std::vector<std::size_t>* ends) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (true) {
    while (i < n && isBlank(text[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (true) {
      std::size_t slashes = 0;
      while (i < n && text[i] == '\\') {
        ++slashes;
        ++i;
      }
      bool copy = true;
      if (i < n && text[i] == '"') {
        if (slashes % 2 == 0) {
          if (quoted && i + 1 < n && text[i + 1] == '"') {
            ++i;  // "" inside quotes: one literal quote, quoting goes on
          } else {
            copy = false;
            quoted = !quoted;
          }
        }
        slashes /= 2;
      }
      arg.append(slashes, '\\');
      if (i >= n || (!quoted && isBlank(text[i]))) break;
      if (copy) arg.push_back(text[i]);
      ++i;
    }
    args.push_back(std::move(arg));
    if (ends) ends->push_back(i);
  }
  return args;
}

std::string QuoteWindowsArgument(std::string_view value) {
  std::string out = "\"";
  std::size_t slashes = 0;
  for (char c : value) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"') {
      out.append(slashes * 2 + 1, '\\');
    } else {
      out.append(slashes, '\\');
    }
    slashes = 0;
    out.push_back(c);
  }
  out.append(slashes * 2, '\\');  // before the closing quote
  out.push_back('"');
  return out;
}

}  // namespace zorv
