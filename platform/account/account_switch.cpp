#include "platform/account/account_switch.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/account/pam_library.h"

namespace zorv {
namespace {

std::optional<AccountInfo> FromPasswd(const passwd* pw) {
  if (!pw) return std::nullopt;
  return AccountInfo{pw->pw_name, pw->pw_uid, pw->pw_gid, pw->pw_dir ? pw->pw_dir : ""};
}

// Answers PAM's password prompt; every other prompt gets no answer.
int Conversation(int count, const pam_message** messages, pam_response** responses, void* data) {
  if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  auto* replies = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
  if (!replies) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF || messages[i]->msg_style == PAM_PROMPT_ECHO_ON)
      replies[i].resp = strdup(static_cast<const char*>(data));
  }
  *responses = replies;
  return PAM_SUCCESS;
}

}  // namespace

std::optional<AccountInfo> LookupAccount(const std::string& name) {
  passwd pw{};
  passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found) != 0) return std::nullopt;
  return FromPasswd(found);
}

std::optional<AccountInfo> LookupAccount(uid_t uid) {
  passwd pw{};
  passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0) return std::nullopt;
  return FromPasswd(found);
}

std::optional<AccountInfo> OwnerOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return LookupAccount(st.st_uid);
}

bool CheckPassword(const std::string& name, const std::string& password, const PamLibrary* pam) {
  if (!pam) return false;
  std::string secret = password;
  pam_conv conv{Conversation, secret.data()};
  pam_handle_t* handle = nullptr;
  if (pam->pam_start("login", name.c_str(), &conv, &handle) != PAM_SUCCESS) return false;
  int rc = pam->pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  if (rc == PAM_SUCCESS) rc = pam->pam_acct_mgmt(handle, PAM_SILENT);
  pam->pam_end(handle, rc);
  std::fill(secret.begin(), secret.end(), '\0');
  return rc == PAM_SUCCESS;
}

bool SwitchToAccount(const AccountInfo& account) {
  if (account.Uid == 0) return false;
  if (initgroups(account.Name.c_str(), account.Gid) != 0) return false;
  if (setgid(account.Gid) != 0 || setuid(account.Uid) != 0) return false;
  // Once switched, root must be out of reach.
  if (setuid(0) == 0 || geteuid() == 0 || getegid() != account.Gid) return false;
  return true;
}

}  // namespace zorv
