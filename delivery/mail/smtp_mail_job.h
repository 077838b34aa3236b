// One mail, SMS or voice message of a job sent from the job process, and
// the marks an address may carry.
#pragma once

#include <string>

#include "core/job/record_delivery.h"
#include "core/runtime.h"
#include "delivery/mail/mail_request.h"

namespace zorv {

// Sends one mail, SMS or voice message of the record over SMTP; false only
// when an ordinary mail failed (after its row 84). The record's MailCopy
// names the copy its rows name.
bool SendMailViaSmtp(Runtime& rt, RecordDelivery& record, const MailRequest& mail);

// What one To item asks for: "$SSL$" a secure session, "$SIG$" or
// "$SIGnnn$" a signed PDF (nnn the signing type, 000 the form's default
// "0" + form number).
struct AddressMarks {
  std::string Address;  // the item without its marks
  bool Secure = false;
  bool SignRequested = false;
  std::string SigningType;  // set when a type was named or signing asked for
  bool TypeNamed = false;   // the item named its type ("$SIGnnn$")
};

// Reads the marks of one trimmed item; signing marks count only when
// `signable` (the PDF is attached and the message is a mail).
// `signRequested` carries the request of earlier items.
AddressMarks ReadAddressMarks(std::string item, bool signable, bool signRequested, const std::string& form);

}  // namespace zorv
