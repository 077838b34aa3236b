// The console's window itself, in this process: every page drawn at the
// size its users see (a PNG each in build/screenshots), no control on top of
// another or outside its page, every stored setting with exactly one widget,
// and the bars' Alt keys.
#include <QAbstractButton>
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "../console_fixture.h"
#include "console/console_controls.h"
#include "console/console_navigation.h"
#include "console/gui/console_pages.h"
#include "console/gui/console_window.h"
#include "core/startup/branding.h"
#include "gui_layout_check.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class ConsoleWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_ = std::make_unique<ConsoleUnderTest>(home_.path());
    ASSERT_EQ(console_->start, ConsoleStart::Running);
    window_ = std::make_unique<ConsoleWindow>(*console_->session);
    window_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    window_.reset();
    console_.reset();
  }
  ConsoleSession& session() { return *console_->session; }

  TempFolder home_;
  std::unique_ptr<ConsoleUnderTest> console_;
  std::unique_ptr<ConsoleWindow> window_;
};

// The controls a user sees on a page: the setting controls and the page's
// own buttons and tabs, as far as they are visible.
std::vector<QWidget*> VisibleControls(QWidget* page) {
  std::set<QString> names{"Taal", "taal1", "QuickStartBtn", "ReferenceBtn", "BilvaneSaveInstallation", "Label125",
                          "JvXPButton8", "TestConnectionButton", "TestConnectionPembrillBtn", "SMSTestConnectionBtn",
                          "TestFax", "fxscover", "UserLookUp", "dbusername", "DBEmailaddress"};
  for (const ConsoleControl& c : ConsoleControls())
    names.insert(QString::fromUtf8(c.Control.data(), static_cast<int>(c.Control.size())));
  std::vector<QWidget*> controls;
  for (QWidget* w : page->findChildren<QWidget*>())
    if (names.count(w->objectName()) && w->isVisibleTo(page)) controls.push_back(w);
  return controls;
}

// Every page at its size: 820 x 652 for the home page, the whole screen for
// the others. A tab widget's pages are checked one after the other.
TEST_F(ConsoleWindowTest, console_page_shots) {
  const std::string folder = ZORV_SCREENSHOT_DIR;
  fs::create_directories(folder);
  for (int page = 0; page < kConsolePageCount; ++page) {
    OpenPage(session(), page);
    window_->Redraw();
    if (page != PageHome) window_->resize(1280, 800);
    QApplication::processEvents();
    QWidget* sheet = window_->PageControl()->widget(page);
    auto* scroll = sheet->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << "page " << page << " scrolls sideways";
    const QList<QTabWidget*> tabs = scroll->widget()->findChildren<QTabWidget*>();
    const int rounds = tabs.empty() ? 1 : tabs.front()->count();
    for (int round = 0; round < rounds; ++round) {
      if (!tabs.empty()) tabs.front()->setCurrentIndex(round);
      QApplication::processEvents();
      const QString name = QString("%1/page_%2%3.png")
                               .arg(QString::fromStdString(folder))
                               .arg(page, 2, 10, QChar('0'))
                               .arg(tabs.empty() ? QString() : QString("_%1").arg(round));
      EXPECT_TRUE(window_->grab().save(name)) << name.toStdString();
      QWidget* content = scroll->widget();
      for (const std::string& fault : LayoutFaults(content, VisibleControls(content), scroll->viewport()->width(),
                                                   "page " + std::to_string(page)))
        ADD_FAILURE() << fault;
    }
  }
}

TEST_F(ConsoleWindowTest, EveryStoredSettingHasExactlyOneWidget) {
  std::map<std::string, int> missing;
  for (const SettingDeclaration& d : SettingsTable()) {
    if (!(d.stores & kConsoleStores)) continue;
    const QString control = QString::fromUtf8(d.name.substr(0, d.name.find('.')).data(),
                                              static_cast<int>(d.name.find('.')));
    const auto found = window_->findChildren<QWidget*>(control);
    EXPECT_EQ(found.size(), 1) << control.toStdString();
  }
  // Rows name declared controls only.
  for (const ConsoleControl& row : ConsoleControlRows())
    EXPECT_FALSE(ControlSettings(row.Control).empty()) << row.Control;
}

// What a user reads on or beside a control: a button's own text, the label
// of its form row, or a label's own text.
QString CaptionOf(QWidget* w) {
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().remove('&');
  if (QWidget* parent = w->parentWidget())
    if (auto* form = qobject_cast<QFormLayout*>(parent->layout()))
      if (auto* label = qobject_cast<QLabel*>(form->labelForField(w))) return label->text().remove('&');
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  return {};
}

QString Letters(QString text) {
  text = text.toLower();
  text.remove(QRegularExpression("[^a-z0-9]"));
  return text;
}

// Every page and every tab of its tab widgets: each visible control has a
// caption in words, never its control name ("LHBG", "Copy11", "PDF Quality0").
TEST_F(ConsoleWindowTest, EveryVisibleControlHasACaptionThatIsNotItsName) {
  int checked = 0;
  for (int page = 0; page < kConsolePageCount; ++page) {
    OpenPage(session(), page);
    window_->Redraw();
    if (page != PageHome) window_->resize(1280, 800);
    QApplication::processEvents();
    QWidget* content = window_->PageControl()->widget(page)->findChild<QScrollArea*>()->widget();
    const QList<QTabWidget*> tabs = content->findChildren<QTabWidget*>();
    const int rounds = tabs.empty() ? 1 : tabs.front()->count();
    for (int round = 0; round < rounds; ++round) {
      if (!tabs.empty()) tabs.front()->setCurrentIndex(round);
      QApplication::processEvents();
      for (QWidget* c : VisibleControls(content)) {
        if (qobject_cast<QTabWidget*>(c) || qobject_cast<QTabBar*>(c) || c->objectName() == "ListView1") continue;
        const QString caption = CaptionOf(c);
        const std::string where = c->objectName().toStdString() + " on page " + std::to_string(page);
        EXPECT_FALSE(caption.trimmed().isEmpty()) << where << " has no caption";
        EXPECT_NE(Letters(caption), Letters(c->objectName())) << where << " shows its name: " << caption.toStdString();
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 300);
}

// Choices that exclude each other show as one set of buttons; each keeps
// its own setting as before.
TEST_F(ConsoleWindowTest, QualityAndLetterheadAreOneChoiceEach) {
  Settings& s = console_->rt->settings;
  const struct {
    std::vector<const char*> set;
    const char* chosen;
  } cases[] = {{{"PDFQuality0", "PDFQuality1", "PDFQuality2", "PDFQuality3"}, "PDFQuality3"},
               {{"PDFQuality0", "PDFQuality1", "PDFQuality2", "PDFQuality3"}, "PDFQuality0"},
               {{"LHBG", "LHFG"}, "LHFG"},
               {{"LHBG", "LHFG"}, "LHBG"}};
  for (const auto& c : cases) {
    auto* button = window_->findChild<QRadioButton*>(c.chosen);
    ASSERT_NE(button, nullptr) << c.chosen;
    button->click();
    button->click();  // a chosen one stays chosen
    for (const char* name : c.set) {
      const bool on = std::string(name) == c.chosen;
      EXPECT_EQ(s.checked(BoolSetting::Named(std::string(name) + ".Checked")), on) << c.chosen << ": " << name;
      EXPECT_EQ(window_->findChild<QRadioButton*>(name)->isChecked(), on) << c.chosen << ": " << name;
    }
  }
  // Settings the program sets are shown as they are.
  s.setChecked(S::PDFQuality1_Checked, true);
  s.setChecked(S::PDFQuality0_Checked, false);
  window_->Redraw();
  EXPECT_TRUE(window_->findChild<QRadioButton*>("PDFQuality1")->isChecked());
  EXPECT_FALSE(window_->findChild<QRadioButton*>("PDFQuality0")->isChecked());
}

// Features this system leaves out keep their settings, but show nothing.
TEST_F(ConsoleWindowTest, ControlsOfLeftOutFeaturesAreHidden) {
  // The scrambled copy of the certificate's password is never shown either.
  for (const char* name : {"CapturePort", "Persistent", "CertificatePasswordEncrypt"}) {
    QWidget* w = window_->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_FALSE(w->isVisibleTo(window_.get())) << name;
  }
}

// A fresh console's home page: the job list, the six counters at "0"
// beside their captions, and the build.
TEST_F(ConsoleWindowTest, FreshHomePageShowsJobsCountersAndBuild) {
  OpenPage(session(), PageHome);
  window_->Redraw();
  QApplication::processEvents();
  QWidget* home = window_->PageControl()->widget(PageHome);
  auto* jobs = home->findChild<QTreeWidget*>("HomeJobList");
  ASSERT_NE(jobs, nullptr);
  EXPECT_TRUE(jobs->isVisibleTo(window_.get()));
  EXPECT_GE(jobs->height(), 150);
  EXPECT_EQ(jobs->headerItem()->text(1), "Submitted");
  for (const char* name :
       {"EmailDigits1", "FaxDigits1", "PrintDigits1", "SMSDigits1", "ArchiveDigits1", "XMLDigits1"}) {
    auto* counter = home->findChild<QLabel*>(name);
    ASSERT_NE(counter, nullptr) << name;
    EXPECT_TRUE(counter->isVisibleTo(window_.get())) << name;
    EXPECT_EQ(counter->text(), "0") << name;
    EXPECT_TRUE(CaptionOf(counter).startsWith("Number of")) << name;
  }
  auto* version = home->findChild<QLabel*>("VersionLabel");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text().toStdString(), BuildNumberText(""));
  const std::string folder = ZORV_SCREENSHOT_DIR;
  fs::create_directories(folder);
  EXPECT_TRUE(window_->grab().save(QString::fromStdString(folder + "/home_fresh.png")));
}

// The home page lists the jobs the console's job list holds at its start,
// as the Log page does.
TEST(ConsoleHomePage, ListsTheJobsOfTheJobList) {
  TempFolder home;
  WriteFile(home.file("zorvlog/zorvlogall.txt"),
            "52\t01/02/2026 09:00:00\tanna\t01/EN\tanna@example.org\t2\tInvoice\t\tOK\tPC\t\tACME\r\n"
            "84\t01/02/2026 09:05:00\tbob\t01/EN\tError\t1\tLetter\t\tFailed\tPC\t\tACME\r\n");
  ConsoleUnderTest console(home.path());
  ASSERT_EQ(console.start, ConsoleStart::Running);
  ConsoleWindow window(*console.session);
  window.show();
  QApplication::processEvents();
  auto* jobs = window.findChild<QTreeWidget*>("HomeJobList");
  auto* log = window.findChild<QTreeWidget*>("ListView1");
  ASSERT_NE(jobs, nullptr);
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(jobs->topLevelItemCount(), 2);
  EXPECT_EQ(log->topLevelItemCount(), 2);
  EXPECT_EQ(jobs->topLevelItem(0)->text(2), "anna");
  EXPECT_EQ(jobs->topLevelItem(1)->text(8), "Failed");
}

TEST_F(ConsoleWindowTest, BinderShowsTheSettingsAndTakesTheUsersEdits) {
  auto* host = window_->findChild<QLineEdit*>("SMTPHost");
  ASSERT_NE(host, nullptr);
  console_->rt->settings.set(S::SMTPHost_Text, "from.program");
  window_->Redraw();
  EXPECT_EQ(host->text(), "from.program");
  EXPECT_FALSE(session().view.ApplyEnabled);
  host->setText("typed.example.org");
  EXPECT_EQ(console_->rt->settings.text(S::SMTPHost_Text), "typed.example.org");
  EXPECT_TRUE(session().view.ApplyEnabled);
  // A check list keeps one flag per entry.
  auto* signing = window_->findChild<QListWidget*>("EmailSigning");
  ASSERT_NE(signing, nullptr);
  signing->item(1)->setCheckState(Qt::Checked);
  signing->item(3)->setCheckState(Qt::Checked);
  EXPECT_EQ(console_->rt->settings.value(S::EmailSigning_Tag), 10);
}

TEST_F(ConsoleWindowTest, AltKeysOfTheBarsOpenTheirPages) {
  QApplication::setActiveWindow(window_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  const struct {
    Qt::Key key;
    int page;
  } cases[] = {{Qt::Key_G, PageSetup}, {Qt::Key_O, PageLog}, {Qt::Key_T, PageTranslations}, {Qt::Key_H, PageHome}};
  for (const auto& c : cases) {
    QTest::keyClick(window_.get(), c.key, Qt::AltModifier);
    // A button's Alt key clicks it a moment later, as a mouse click would.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_->PageControl()->currentIndex() == c.page; }, 2000)) << c.page;
    EXPECT_EQ(window_->PageControl()->currentIndex(), c.page) << c.page;
  }
}

}  // namespace
}  // namespace zorv::test
