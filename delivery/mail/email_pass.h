// The e-mail pass: each record of EmailCommandList becomes one PDF of its
// pages (a fax TIFF for the mail-to-fax gateway, data-export files beside
// it) and one message, sent by SMTP or handed to the desktop mail client;
// an ordinary mail that SMTP could not send is handed over instead.
#pragma once

#include <string>

#include "core/runtime.h"
#include "jobengine/delivery_passes.h"

namespace zorv {

PassResult EmailPass(Runtime& rt);

// The record's file name without extension: form, language and recipients,
// cut with a short hash of the whole when it would make a name too long
// for the file system.
std::string EmailRecordBaseName(const std::string& head);

}  // namespace zorv
