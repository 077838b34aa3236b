// libcups, loaded when printing first needs it. Every job process links the
// printing code, but most jobs print nothing: loading libcups and the
// thirty-odd libraries it brings along at every start cost each job more
// than its own conversion of a short document. Used inside platform/print only.
#pragma once

#include <cups/cups.h>
#include <cups/ppd.h>

#include <string>
#include <string_view>

#include "common/process/run_time_library.h"

namespace zorv::print {

#define ZORV_CUPS_FUNCTIONS(F)                                                                                        \
  F(cupsAddOption) F(cupsCancelJob2) F(cupsCreateJob) F(cupsEncryption) F(cupsFinishDocument) F(cupsFreeDests)      \
  F(cupsFreeOptions) F(cupsGetDest) F(cupsGetDests2) F(cupsGetOption) F(cupsGetPPD2) F(cupsLastErrorString)        \
  F(cupsPrintFile) F(cupsServer) F(cupsStartDocument) F(cupsWriteRequestData) F(httpClose) F(httpConnect2)          \
  F(ippPort) F(ppdClose) F(ppdFindOption) F(ppdMarkDefaults) F(ppdOpenFile) F(ppdPageSize)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct CupsLibrary {
  ZORV_CUPS_FUNCTIONS(ZORV_TABLE_FUNCTION)
};
#pragma GCC diagnostic pop

// The library, loaded on the first call; nullptr when it cannot be loaded.
const CupsLibrary* Cups();

// A job's title as the scheduler takes it: UTF-8 (titles may arrive in the
// Windows code page) and at most the 255 bytes of an IPP name, or the job
// would be refused.
std::string JobNameText(std::string_view title);

}  // namespace zorv::print
