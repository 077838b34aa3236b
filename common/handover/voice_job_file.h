// The hand-over of a voice call to the voice program: a small text file in
// "zorvvoice/" named "<priority digit>-<port><6 digits>.txt" (the lower
// digit is called first), in UTF-8 with CR LF line ends:
//   line 1  the number to call
//   line 2  the voice (any part of a voice's name; "DEFAULT" for none)
//   line 3  the message to speak, on one line
// The writer makes the file visible only when complete (written under a
// temporary name that the reader's "?-*.txt" does not match, then renamed).
#pragma once

#include <string>
#include <string_view>

namespace zorv {

struct VoiceJob {
  std::string Number;
  std::string Voice;
  std::string Text;
};

// The file's content; line breaks inside the fields become blanks and a
// blank voice becomes "DEFAULT".
std::string VoiceJobFileText(const VoiceJob& job);
// Writes the job as `path`; false when it could not be written.
bool WriteVoiceJobFile(const std::string& path, const VoiceJob& job);
// What a reader takes from the file's content: line 1, line 2, and the rest
// as the text (LF or CR LF).
VoiceJob ParseVoiceJobFile(std::string_view content);

}  // namespace zorv
