// Text helpers on the command line; each prints its result and a newline.
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "common/text/name_helpers.h"
#include "common/text/text_helpers.h"
#include "common/text/text_scrambler.h"
#include "common/text/xml_text.h"

namespace zorv::tool {
namespace {

using Fn = std::string (*)(std::string_view);

// Ties a command name to the function that does its work. Fn is a plain function pointer, so only
// lambdas without captures can fill it; the names are views of string literals, which live as long
// as the program.
struct TextCommand {
  std::string_view name;
  Fn fn;
};

// A new entry also needs a registration below: this table finds the function, while the registrar
// makes the command known to main.
constexpr TextCommand kOneArgument[] = {
    {"safefoldername", [](std::string_view t) { return SafeFolderName(t); }},
    {"compactfoldername", [](std::string_view t) { return CompactFolderName(t); }},
    {"stripfoldername", [](std::string_view t) { return StripFolderName(t); }},
    {"escapexml", [](std::string_view t) { return EscapeXmlText(t); }},
    {"escapexmlkeeplines", [](std::string_view t) { return EscapeXmlTextKeepLines(t); }},
    {"maildomain", [](std::string_view t) { return MailDomain(t); }},
    {"quotesql", [](std::string_view t) { return QuoteSql(t); }},
    {"keepalphanumeric", [](std::string_view t) { return KeepAlphanumeric(t); }},
    {"keepdigits", [](std::string_view t) { return KeepDigits(t); }},
    {"stripdoublequotes", [](std::string_view t) { return StripDoubleQuotes(t); }},
    {"decodespaces", [](std::string_view t) { return DecodeSpaces(t); }},
    {"stripspaces", [](std::string_view t) { return StripSpaces(t); }},
    {"scramble", [](std::string_view t) { return ScrambleText(t); }},
    {"lowercase", [](std::string_view t) { return ToLower(t); }},
    {"uppercase", [](std::string_view t) { return ToUpper(t); }},
};

// Finds the function by name and prints its result. The name has to match a table entry exactly:
// with no match the loop prints nothing and the result is still 0.
int RunOneArgument(std::string_view name, const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage(name);
  for (const auto& c : kOneArgument)
    if (c.name == name) std::cout << c.fn(args[0]) << "\n";
  return 0;
}

// The label is pasted in as a literal because the command's run member is a plain function
// pointer, so the lambda cannot capture its name. The same literal serves as the registered name
// and as the table key.
#define ZORV_TEXT_COMMAND(id, label)                                                          \
  const ToolCommandRegistrar id{{label, "TEXT", [](const std::vector<std::string>& a) {       \
                                   return RunOneArgument(label, a);                           \
                                 }}};
ZORV_TEXT_COMMAND(r1, "safefoldername")
ZORV_TEXT_COMMAND(r2, "compactfoldername")
ZORV_TEXT_COMMAND(r3, "stripfoldername")
ZORV_TEXT_COMMAND(r4, "escapexml")
ZORV_TEXT_COMMAND(r5, "escapexmlkeeplines")
ZORV_TEXT_COMMAND(r6, "maildomain")
ZORV_TEXT_COMMAND(r7, "quotesql")
ZORV_TEXT_COMMAND(r8, "keepalphanumeric")
ZORV_TEXT_COMMAND(r9, "keepdigits")
ZORV_TEXT_COMMAND(r10, "stripdoublequotes")
ZORV_TEXT_COMMAND(r11, "decodespaces")
ZORV_TEXT_COMMAND(r12, "stripspaces")
ZORV_TEXT_COMMAND(r13, "scramble")
ZORV_TEXT_COMMAND(r14, "lowercase")
ZORV_TEXT_COMMAND(r15, "uppercase")
#undef ZORV_TEXT_COMMAND

const ToolCommandRegistrar unscramble{{"unscramble", "SCRAMBLED", [](const std::vector<std::string>& a) {
  if (a.size() != 1) return Usage("unscramble");
  auto plain = UnscrambleText(a[0]);
  // A result that tests false means the input could not be decoded. That gives 1, while a wrong
  // number of arguments gives the 2 that Usage returns.
  if (!plain) {
    std::cerr << "unscramble: not an upper-case hexadecimal text\n";
    return 1;
  }
  std::cout << *plain << "\n";
  return 0;
}}};

const ToolCommandRegistrar splitfirst{{"splitfirst", "TEXT SEPARATOR [--ignorecase]",
                                       [](const std::vector<std::string>& a) {
  if (a.size() < 2 || a.size() > 3) return Usage("splitfirst");
  // The arguments are const, so the split works on a copy.
  std::string text = a[0];
  std::string head = a.size() == 3 && a[2] == "--ignorecase" ? SplitFirstIgnoreCase(text, a[1]) : SplitFirst(text, a[1]);
  // Printed in a statement of its own, after the split, so that the second line shows what the
  // call left in text.
  std::cout << head << "\n" << text << "\n";
  return 0;
}}};

const ToolCommandRegistrar replace{{"replace", "TEXT SEARCH REPLACEMENT [--exact]",
                                    [](const std::vector<std::string>& a) {
  if (a.size() < 3 || a.size() > 4) return Usage("replace");
  std::string text = a[0];
  // Case is ignored unless --exact is the fourth argument. Both calls change text in place.
  if (a.size() == 4 && a[3] == "--exact") ReplaceAllExact(text, a[1], a[2]);
  else ReplaceAllIgnoreCase(text, a[1], a[2]);
  std::cout << text << "\n";
  return 0;
}}};

}  // namespace
}  // namespace zorv::tool
