// The user's CardDAV address books: the collections below the account's
// address-book home and the vCards each holds.
#pragma once

#include <string>
#include <vector>

#include "common/outcome.h"
#include "platform/net/curl_session.h"

namespace zorv::net {

struct AddressBook {
  std::string Url;
  std::string Name;  // its display name; the last part of its path when it has none
  std::vector<std::string> Cards;  // the vCard texts
};

// Every address-book collection of `homeUrl` (PROPFIND, depth 1) with its
// cards (REPORT addressbook-query). Fails when a request fails or the
// server answers with an error status.
Outcome ReadAddressBooks(const std::string& homeUrl, const TransferOptions& options,
                         std::vector<AddressBook>& books);

// The collections a PROPFIND reply lists (hrefs made absolute against `base`).
std::vector<AddressBook> ParseCollections(const std::string& multistatus, const std::string& base);
// The address data of a REPORT reply, in its order.
std::vector<std::string> ParseCards(const std::string& multistatus);

}  // namespace zorv::net
