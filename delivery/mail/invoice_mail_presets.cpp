#include "delivery/mail/invoice_mail_presets.h"

#include "common/text/text_helpers.h"
#include "core/startup/invoice_test_file.h"

namespace zorv {
namespace {

// The first invoice brand's client takes its mail over implicit TLS.
constexpr int kFirstBrandPort = 466;
// A host line of the test file counts only when it is longer than this.
constexpr std::size_t kShortestTestHost = 10;

}  // namespace

InvoiceMailPreset InvoiceMailPresetOf(const Process& rt) {
  InvoiceMailPreset p;
  if (rt.brand.BrandMode != BrandKind::Invoice) return p;
  const Settings& s = rt.settings;
  p.Host = Trim(s.text(S::BilvaneSMTPHost_Text));
  p.Port = static_cast<int>(s.value(S::BilvaneSMTPPort_Value, 25));
  p.User = Trim(s.text(S::BilvaneSMTPUserID_Text));
  p.Password = s.text(S::BilvaneSMTPPassword_Text);
  p.To = Trim(s.text(S::BilvaneMailTo_Text));
  if (rt.brand.BrandSubMode == 1) {
    p.Port = kFirstBrandPort;
  } else if (s.checked(S::BilvaneTestMode_Checked)) {
    p.Host = Trim(s.text(S::BilvaneTestSMTPHost_Text));
    p.User = Trim(s.text(S::BilvaneTestSMTPUserID_Text));
    p.Password = s.text(S::BilvaneTestSMTPPassword_Text);
    p.To = Trim(s.text(S::BilvaneTestMailTo_Text));
    if (const auto lines = InvoiceTestFileLines(rt)) {
      const std::vector<std::string>& l = *lines;
      if (l.size() > 0) p.To = Trim(l[0]);
      if (l.size() > 1) p.User = Trim(l[1]);
      if (l.size() > 2) p.Password = l[2];
      if (l.size() > 3 && Trim(l[3]).size() > kShortestTestHost) p.Host = Trim(l[3]);
    }
  }
  p.OwnAccount = !p.Host.empty();
  return p;
}

}  // namespace zorv
