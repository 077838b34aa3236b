/*
 * Composes web addresses and hands them to the shell to open. OpenContactPage gathers the entered
 * sender, the locale's codes and the clock's offset; ContactPageAddress makes the address from
 * these alone, without the session. The e-invoice site is a fixed address.
 */
#include "console/help_links.h"

#include <ctime>

#include "common/text/text_helpers.h"
#include "common/text/url_text.h"
#include "core/settings/settings_stores.h"

namespace zorv {
namespace {

constexpr const char* kContactPath = "/contact";
constexpr const char* kInvoiceClientSite = "https://www.bilvane.example";

}  // namespace

std::string ContactPageAddress(const std::string& webAddress, ContactOffice office, const ContactDetails& d) {
  // Drops every trailing slash, so that "site", "site/" and "site//" all give "site/contact".
  std::string address = webAddress;
  while (!address.empty() && address.back() == '/') address.pop_back();
  address += kContactPath;
  address += "?office=";
  address += office == ContactOffice::AsiaPacific ? "ap" : "eu";
  address += "&comp=" + UrlEncodeText(d.Company);
  address += "&cont=" + UrlEncodeText(d.Contact);
  address += "&email=" + UrlEncodeText(d.Email);
  address += "&country=" + UrlEncodeText(ToUpper(d.Country));
  address += "&lang=" + UrlEncodeText(ToUpper(d.Language));
  address += "&time=" + std::to_string(d.MinutesWestOfUtc);
  return address;
}

int LocalMinutesWestOfUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff counts seconds east of UTC, hence the minus: UTC-5 gives -18000 and so 300. Summer
  // time is included when in force now.
  return static_cast<int>(-local.tm_gmtoff / 60);
}

void OpenContactPage(ConsoleSession& s, ContactOffice office) {
  const Settings& set = s.rt.settings;
  ContactDetails d;
  d.Company = set.text(S::BilvaneVendorCompanyName_Text);
  d.Contact = set.text(S::BilvaneVendorContactName_Text);
  d.Email = set.text(S::BilvaneVendorEmail_Text);
  d.Country = LocaleCountryCode();
  d.Language = LocaleLanguageCode();
  d.MinutesWestOfUtc = LocalMinutesWestOfUtc();
  s.shell.Open(ContactPageAddress(s.rt.brand.WebAddress, office, d));
}

void OpenInvoiceClientSite(ConsoleSession& s) { s.shell.Open(kInvoiceClientSite); }

}  // namespace zorv
