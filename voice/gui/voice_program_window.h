// zorvvoicewindow (not "zorvvoice": that is the voice jobs' folder beside
// it): the voice program with its window, on the same engine as the
// headless ScrivaneZORVVoice, which hands over to it on a desktop.
#pragma once

namespace zorv {

int RunVoiceProgram(int argc, char** argv);

}  // namespace zorv
