// What edits on the E-mail, SMS and Fax tabs and on a form's e-mail page set
// off: one choice of each set of delivery methods, the dialled-number
// previews, the shared service account, the fax identity, the notes on a
// form's attachment types; and the mail footer switch.
#pragma once

#include <string_view>

#include "console/console_session.h"

namespace zorv {

// The test inputs that no store keeps: editing them changes nothing to save.
bool IsUnsavedTestInput(std::string_view control);

// After the user changed `control`.
void DeliverySetupEdited(ConsoleSession& session, std::string_view control);

// A method chosen (a Radio control checked): the others of its set cleared.
void KeepOneOfSet(ConsoleSession& session, std::string_view control);

// The notes on the form's attachment types: types that need fields marked
// "Attach" while none is, and no type at all.
void CheckAttachmentTypes(ConsoleSession& session);

// EmailImage double-clicked: the delivered-via footer of HTML mail switched
// on or off, and every setting saved at once.
void ToggleMailFooter(ConsoleSession& session);

}  // namespace zorv
