// The routing fields of received jobs, composed from an account or read
// back from a routed title.
#include <gtest/gtest.h>

#include "lpdserver/lpd_routing.h"

namespace zorv::lpd {
namespace {

TEST(LpdRouting, ComposedFieldsLoseSeparatorBytes) {
  LpdAccount a;
  a.FORMNUMBER = "07";
  a.LANGUAGE = "NL";
  a.DOCUMENTDIRECTORY = "1 - Acme\\2 - Sales\\";
  a.COMPANYNUMBER = "1";
  const RoutedFields f = ComposeRoutedFields(a, "h\xFEost", "al\xFDice", "Inv\xFEoice 42");
  EXPECT_EQ(f, (RoutedFields{"host", "alice", "07 NL", "1 - Acme\\2 - Sales", "Invoice 42", "1"}));
  EXPECT_EQ(RoutedDocumentName(f), "\xFEhost\xFE" "alice\xFE" "07 NL\xFE" "1 - Acme\\2 - Sales\xFEInvoice 42\xFE" "1\xFE");
  EXPECT_EQ(RouteSeparatorCount(RoutedDocumentName(f)), 7u);
}

TEST(LpdRouting, ClientValuesLoseEveryMarkEvenOnesFormedByTheRemoval) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Kaup\xC3\xBEing", "Kauping"},
      {"\xC3\xBEpc\xC3\xBEvictim\xC3\xBE" "01 EN\xC3\xBE", "pcvictim01 EN"},
      {"\xC3\xFE\xBE", ""},          // 0xFE removed between the two halves of a thorn
      {"\xC3\xC3\xBE\xBE", ""},      // a thorn inside a thorn
      {"\xC3\x9E" "ingvellir", "\xC3\x9E" "ingvellir"},  // capital thorn is a letter
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& c : cases) {
    const std::string out = WithoutSeparatorBytes(c.in);
    EXPECT_EQ(out, c.out) << c.in;
    EXPECT_EQ(RouteSeparatorCount(out), 0u) << c.in;
  }
}

TEST(LpdRouting, RoutedTitlesBySeparatorBytesOrCharacters) {
  const struct {
    std::string title;
    bool routed;
  } cases[] = {
      {"\xFEh\xFEu\xFE" "01 EN\xFEq\xFEt\xFE" "c\xFE", true},
      {"\xC3\xBEh\xC3\xBEu\xC3\xBE" "01 EN\xC3\xBEq\xC3\xBEt\xC3\xBE" "c\xC3\xBE", true},
      {std::string(kForwardedTitle), true},
      {"\xFE\xFE\xFE\xFE\xFE\xFE", false},
      {"\xC3\x9E" "ingvellir", false},  // capital thorn is a letter, not a separator
  };
  for (const auto& c : cases) EXPECT_EQ(IsRoutedTitle(c.title), c.routed) << c.title;
  EXPECT_EQ(SplitRoutedTitle("\xC3\xBEh\xFEu\xC3\xBE" "01 EN\xFEq\xFEt\xFE" "c\xFE"),
            (RoutedFields{"h", "u", "01 EN", "q", "t", "c"}));
  EXPECT_EQ(SplitRoutedTitle(std::string(kForwardedTitle)), RoutedFields(6));
}

TEST(LpdRouting, PreRoutedFieldsAreConfined) {
  const struct {
    RoutedFields in, out;
    bool clean;
  } cases[] = {
      {{"h", "u", "07 NL", "a\\b", "t", "c"}, {"h", "u", "07 NL", "a\\b", "t", "c"}, true},
      {{"h", "u", " ", "", "t", "c"}, {"h", "u", " ", "", "t", "c"}, true},
      {{"h", "u", "7 NLD", "a", "t", "c"}, {"h", "u", "", "a", "t", "c"}, false},
      {{"h", "u", "07 NL", "..\\..\\etc", "t", "c"}, {"h", "u", "07 NL", "", "t", "c"}, false},
      {{"h", "u", "07 NL", "a/../../b", "t", "c"}, {"h", "u", "07 NL", "", "t", "c"}, false},
      {{"h", "u", "07 NL", "/etc", "t", "c"}, {"h", "u", "07 NL", "", "t", "c"}, false},
      {{"h", "u", "07 NL", "C:\\x", "t", "c"}, {"h", "u", "07 NL", "", "t", "c"}, false},
  };
  for (const auto& c : cases) {
    RoutedFields f = c.in;
    std::vector<std::string> log;
    EXPECT_EQ(ConfineRoutedFields(f, [&](const std::string& t) { log.push_back(t); }), c.clean);
    EXPECT_EQ(f, c.out);
    EXPECT_EQ(log.empty(), c.clean);
  }
}

}  // namespace
}  // namespace zorv::lpd
