// Whether a text is a list of e-mail recipients or a fax number: the checks
// the users table, the form templates and document analysis share.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// "[FAX]" (any case), or at least three characters of blank ( ) + , - / 0-9 ;.
bool IsFaxNumber(std::string_view text);
// The characters blank ( ) + , - ; and digits.
std::string KeepPhoneCharacters(std::string_view text);
// The text before the first ";"; `list` keeps the text after it (or becomes
// empty when it holds no ";").
std::string CutFirstListItem(std::string& list);
// True for an SMS or voice address, "[EMAIL]", "[FAX:<fax number>]", or a
// list (split at ";" and blanks) in which at least one item of five or more
// characters is a valid e-mail address.
bool IsRecipientList(std::string_view text);
// One e-mail address, as the list test checks each item.
bool IsEmailAddress(std::string_view item);
// The digits of `text` and the characters of `allowed`, in order.
std::string KeepDigitsAnd(std::string_view text, std::string_view allowed);

}  // namespace zorv
