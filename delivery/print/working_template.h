// The template of an extra document while it is filled: its text, and the
// fields in it ("%name%", optionally followed by a range "(a,b)" of the
// value's characters). In a rich-text template every value put in is
// written as RTF text.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

struct WorkingTemplate {
  std::string Text;
  bool RichText = false;
};

// Fills every "<name>(a,b)" with characters a to b of the value (searching
// on after the text put in, so a value is never filled again), stopping at
// the first occurrence whose range is not one (a below 1, b below a); when
// none was filled, the first "<name>" takes the whole value. Case is
// ignored. True when anything was filled.
bool FillTemplateField(WorkingTemplate& t, std::string_view name, std::string_view value);
// The first "<name>" takes the whole value; no ranges.
bool FillFirstTemplateField(WorkingTemplate& t, std::string_view name, std::string_view value);
// Every "<name>(a,b)" and "<name>" (header fields, applied to every page).
void FillEveryTemplateField(WorkingTemplate& t, std::string_view name, std::string_view value);

}  // namespace zorv
