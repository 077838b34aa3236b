// Recipient and fax number checks.
#include "core/tables/recipient_addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zorv::test {
namespace {

TEST(IsFaxNumber, CharactersAndLength) {
  const std::pair<std::string, bool> cases[] = {
      {"[fax]", true},           {" [FAX] ", true},  {"12", false},       {"123", true},
      {"+31 (20) 123-45/67", true}, {"020.1234567", false}, {"0201234567;0301234567", true},
      {"020 1234567x", false},   {"", false},
  };
  for (const auto& [text, fax] : cases) EXPECT_EQ(IsFaxNumber(text), fax) << text;
  EXPECT_EQ(KeepPhoneCharacters("+31 (20) 123-45/67 ext.9;x"), "+31 (20) 123-4567 9;");
}

TEST(IsRecipientList, AddressesListsAndChannelAddresses) {
  const std::pair<std::string, bool> cases[] = {
      {"anna@example.com", true},
      {"not an address; bob@example.com", true},  // one valid item is enough
      {"a@b.c", true},                             // five characters, two labels
      {"anna@localhost", false},                   // one domain label
      {"anna@mail.3com.example", true},            // a later label may start with a digit + 2 more
      {"anna@example.1x", false},                  // ... but not with fewer behind it
      {"first.last@sub-domain.example.org", true},
      {"first..last@example.org", false},
      {"\"quoted\\\"name\"@example.org", true},  // a quoted local part with an escaped quote
      {"\"line\rbreak\"@example.org", false},
      {"x@y", false},                              // items under five characters never count
      {"0612345678@sms", true},
      {"0612345678@VOICE", true},
      {"@sms", false},
      {"[email]", true},
      {"[FAX:020 1234]", true},
      {"[FAX:abc]", false},
      {"anna@exa_mple.com", false},
      {"m\xC3\xBCller@example.com", true},  // bytes from 128 up are atom characters
  };
  for (const auto& [text, list] : cases) EXPECT_EQ(IsRecipientList(text), list) << text;
}

}  // namespace
}  // namespace zorv::test
