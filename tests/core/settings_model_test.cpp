#include "core/settings.h"

#include <gtest/gtest.h>

#include <set>

namespace zorv {
namespace {

TEST(SettingsModel, UndeclaredNamesFailLoudly) {
  Settings s;
  EXPECT_THROW(s.text("NoSuchControl.Text"), std::logic_error);
  EXPECT_THROW(s.set("LogLevel.Text", "3"), std::logic_error);
}

TEST(SettingsModel, EveryNameDeclaredOnce) {
  std::set<std::string_view> names;
  for (const auto& d : SettingsTable()) {
    EXPECT_TRUE(names.insert(d.name).second) << d.name;
    EXPECT_NE(d.name.find('.'), std::string_view::npos) << d.name;
  }
}

TEST(SettingsModel, TypedAccessAndDefaults) {
  Settings s;
  EXPECT_EQ(s.value("LogLevel.Value"), 2);
  EXPECT_EQ(s.text("JobOwnerSource.Text"), "User Name");
  s.set("LogLevel.Value", "3.6");  // spin edits read as the nearest integer
  EXPECT_EQ(s.value("LogLevel.Value"), 4);
  s.set("LogLevel.Value", "x");
  EXPECT_EQ(s.value("LogLevel.Value", 2), 2);
  s.setLines("Attachments.Lines", {"a.pdf", "", "b.pdf"});
  EXPECT_EQ(s.lines("Attachments.Lines"), (std::vector<std::string>{"a.pdf", "", "b.pdf"}));
  s.setChecked("UseClientViewers.Checked", true);
  EXPECT_TRUE(s.checked("UseClientViewers.Checked"));
  s.reset("UseClientViewers.Checked");
  EXPECT_FALSE(s.checked("UseClientViewers.Checked"));
}

TEST(SettingsModel, OnlyUserEditsMakeDirtyAndListenersSeeOrigins) {
  Settings s;
  std::vector<std::pair<std::string, SettingOrigin>> seen;
  s.onChange([&](std::string_view name, SettingOrigin origin) { seen.emplace_back(std::string(name), origin); });
  s.set("SMTPHost.Text", "mail.example.com", SettingOrigin::Restore);
  s.set("SMTPHost.Text", "mail.example.com", SettingOrigin::User);  // unchanged: no event
  EXPECT_FALSE(s.dirty());
  s.set("SMTPHost.Text", "smtp.example.com", SettingOrigin::User);
  EXPECT_TRUE(s.dirty());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second, SettingOrigin::Restore);
  EXPECT_EQ(seen[1].second, SettingOrigin::User);
  s.clearDirty();
  EXPECT_FALSE(s.dirty());
}

}  // namespace
}  // namespace zorv
