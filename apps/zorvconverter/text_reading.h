// The converter's text reading: the text library (bin/libzorvpdftext.so),
// loaded by each template as its interpreter starts, reads the text of the
// jobs that ask for it in their children.
#pragma once

#include "platform/gsresident/text_reader.h"

namespace zorv {

gsresident::TextReader TextLibraryReader();

}  // namespace zorv
