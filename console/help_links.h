// The Help page's links: the maker's contact page for an office, with what
// the administrator entered as the sender, and the e-invoice client's site.
#pragma once

#include <string>

#include "console/console_session.h"

namespace zorv {

enum class ContactOffice { AsiaPacific, Europe };

struct ContactDetails {
  std::string Company, Contact, Email;
  std::string Country, Language;  // upper-case ISO codes of the user's locale
  int MinutesWestOfUtc = 0;
};

// The contact page's address on `webAddress`: office, comp, cont, email,
// country, lang and time as query parameters, each value percent-encoded.
std::string ContactPageAddress(const std::string& webAddress, ContactOffice office, const ContactDetails& details);
// The local time zone's offset, in minutes west of UTC (UTC+1 gives -60).
int LocalMinutesWestOfUtc();

// The office labels: the contact page opened on the desktop.
void OpenContactPage(ConsoleSession& session, ContactOffice office);
// "Documentation" on the e-invoice page.
void OpenInvoiceClientSite(ConsoleSession& session);

}  // namespace zorv
