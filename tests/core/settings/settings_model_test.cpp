#include "core/settings/settings.h"

#include <gtest/gtest.h>

#include <set>

namespace zorv {
namespace {

// Names made at run time ("PDFRun" + n + ".Text") are checked against the
// table: a name it lacks, or a setting of another type, is refused.
TEST(SettingsModel, NamesMadeAtRunTimeMustBeDeclaredWithTheirType) {
  Settings s;
  s.set(TextSetting::Named("PDFRun" + std::to_string(2) + ".Text"), "merge");
  EXPECT_EQ(s.text(S::PDFRun2_Text), "merge");
  EXPECT_EQ(s.stored(DeclaredSetting("PDFRun2.Text")), "merge");
  EXPECT_THROW(TextSetting::Named("PDFRun9.Text"), std::logic_error);
  EXPECT_THROW(TextSetting::Named("pdfrun2.text"), std::logic_error);  // stored names keep their case
  EXPECT_THROW(TextSetting::Named("LogLevel.Text"), std::logic_error);
  EXPECT_THROW(TextSetting::Named("LogLevel.Value"), std::logic_error);  // an Int setting
  EXPECT_THROW(BoolSetting::Named("PDFRun2.Text"), std::logic_error);
  EXPECT_THROW(DeclaredSetting(""), std::logic_error);
  EXPECT_EQ(IntSetting::Named("LogLevel.Value").name(), S::LogLevel_Value.name());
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
  EXPECT_EQ(s.value(S::LogLevel_Value), 2);
  EXPECT_EQ(s.text(S::JobOwnerSource_Text), "User Name");
  s.setStored(S::LogLevel_Value.declaration(), "3.6");  // spin edits read as the nearest integer
  EXPECT_EQ(s.value(S::LogLevel_Value), 4);
  s.setStored(S::LogLevel_Value.declaration(), "x");
  EXPECT_EQ(s.value(S::LogLevel_Value, 2), 2);
  s.setLines(S::Attachments_Lines, {"a.pdf", "", "b.pdf"});
  EXPECT_EQ(s.lines(S::Attachments_Lines), (std::vector<std::string>{"a.pdf", "", "b.pdf"}));
  s.setChecked(S::UseClientViewers_Checked, true);
  EXPECT_TRUE(s.checked(S::UseClientViewers_Checked));
  s.reset(S::UseClientViewers_Checked);
  EXPECT_FALSE(s.checked(S::UseClientViewers_Checked));
}

TEST(SettingsModel, OnlyUserEditsMakeDirtyAndListenersSeeOrigins) {
  Settings s;
  std::vector<std::pair<std::string, SettingOrigin>> seen;
  s.onChange([&](std::string_view name, SettingOrigin origin) { seen.emplace_back(std::string(name), origin); });
  s.set(S::SMTPHost_Text, "mail.example.com", SettingOrigin::Restore);
  s.set(S::SMTPHost_Text, "mail.example.com", SettingOrigin::User);  // unchanged: no event
  EXPECT_FALSE(s.dirty());
  s.set(S::SMTPHost_Text, "smtp.example.com", SettingOrigin::User);
  EXPECT_TRUE(s.dirty());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second, SettingOrigin::Restore);
  EXPECT_EQ(seen[1].second, SettingOrigin::User);
  s.clearDirty();
  EXPECT_FALSE(s.dirty());
}

}  // namespace
}  // namespace zorv
