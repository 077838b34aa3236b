// libpam, loaded when a password is first checked. Linked, it and the audit
// libraries it brings cost every job's start, though only a job that runs
// as a named account checks one. Used inside platform/account only.
#pragma once

#include <security/pam_appl.h>

#include "common/process/run_time_library.h"

namespace zorv {

#define ZORV_PAM_FUNCTIONS(F) F(pam_start) F(pam_authenticate) F(pam_acct_mgmt) F(pam_end)

struct PamLibrary {
  ZORV_PAM_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kPamFileName = "libpam.so.0";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadPam(const char* fileName, PamLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const PamLibrary* Pam();

}  // namespace zorv
