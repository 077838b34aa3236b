// The PDF printing tool as a program, for the hand-over files of the client
// viewer and the service: the tool's argument line, printed through CUPS.
// Exit status 0 when the scheduler took the job; otherwise 1, with what went
// wrong on standard error.
#include <iostream>
#include <string>
#include <vector>

#include "platform/print/pdf_print.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << "usage: pdfp [-dPDFFitPage] [-ghostscript <program>] [-color] [-landscape | -portrait]\n"
                 "            -printer <name> [-tray <n>] [-title <title>] [-copies <n>] <file.pdf>\n";
    return 2;
  }
  const zorv::print::PrintOutcome outcome = zorv::print::PrintPdf(zorv::print::ParsePrintToolArguments(args));
  std::cerr << outcome.Messages;
  return outcome.Succeeded ? 0 : 1;
}
