// Compiled, syntax only, by the setting_handle_check tests: case 0 is right
// and must compile; every other case names a setting wrongly and must not.
#include "core/settings/settings.h"

namespace zorv {

void UseSettings(Settings& s) {
#if ZORV_CASE == 0
  s.set(S::SMTPHost_Text, "mail.example.com");
  s.setChecked(S::UseSMTPMail_Checked, s.value(S::SMTPPort_Value) == 25);
#elif ZORV_CASE == 1
  s.set(S::SMTPHots_Text, "mail.example.com");  // misspelt
#elif ZORV_CASE == 2
  (void)s.text(S::UseSMTPMail_Checked);  // a check box read as a text
#elif ZORV_CASE == 3
  (void)s.text("SMTPHost.Text");  // by name
#elif ZORV_CASE == 4
  s.set(TextSetting{"SMTPHost.Text"}, "mail.example.com");  // a handle made from a name
#endif
}

}  // namespace zorv
