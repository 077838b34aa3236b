#include "console/gui/console_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "console/console_controls.h"

namespace zorv {
namespace {

constexpr const char* kPageNames[] = {"PDFWriterSheet", "LogSheetTab",    "Translationsheet", "VariablesSheet",
                                      "PaperSheet",     "MailSheet",      "FaxSheet",         "PrintSheet",
                                      "ArchiveSheet",   "XMLArchiveSheet", "SetupSheet",      "HelpSheet",
                                      "BilvaneTab",     "ScheduleSheet"};
constexpr const char* kPageCaptions[] = {"Home ", "Log",     "Translations", "Variables", "Paper ", "E-Mail", "Fax ",
                                         "Print ", "Archive", "XML",          "Setup ",    "Help",   "E-Invoice", "Tasks"};

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// One of a set of choices that exclude each other, each with a setting of
// its own: choosing one clears the others through their own signals (so
// their settings follow), and a chosen one stays chosen when clicked again.
// With no choice stored none is shown chosen.
class ChoiceButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void nextCheckState() override {
    if (!isChecked()) setChecked(true);
  }
};

QStringList Entries(const ConsoleControl& c) {
  QStringList entries;
  for (const std::string& item : ControlItems(c)) entries << QString::fromStdString(item);
  return entries;
}

QComboBox* MakeCombo(const ConsoleControl& c, bool editable) {
  auto* combo = new QComboBox;
  combo->setEditable(editable);
  combo->addItems(Entries(c));
  // Long entries must not widen the page.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(12);
  return combo;
}

QWidget* MakeWidget(const ConsoleControl& c) {
  const QStringList entries = Entries(c);
  switch (c.Kind) {
    case WidgetKind::Password: {
      auto* edit = new QLineEdit;
      edit->setEchoMode(QLineEdit::Password);
      return edit;
    }
    case WidgetKind::ReadOnly: {
      auto* edit = new QLineEdit;
      edit->setReadOnly(true);
      return edit;
    }
    case WidgetKind::EditCombo: return MakeCombo(c, true);
    case WidgetKind::Combo: return MakeCombo(c, false);
    case WidgetKind::CheckBox: return new QCheckBox(Q(c.Caption));
    case WidgetKind::Choice:
    case WidgetKind::Radio: {
      auto* button = new ChoiceButton(Q(c.Caption));
      button->setAutoExclusive(false);
      return button;
    }
    case WidgetKind::Toggle: {
      auto* button = new QToolButton;
      button->setText(Q(c.Caption));
      button->setCheckable(true);
      return button;
    }
    case WidgetKind::SpinBox:
    case WidgetKind::Slider: {
      const int low = entries.size() == 2 ? entries[0].toInt() : 0;
      const int high = entries.size() == 2 ? entries[1].toInt() : 999999999;
      if (c.Kind == WidgetKind::Slider) {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(low, high);
        return slider;
      }
      auto* spin = new QSpinBox;
      spin->setRange(low, high);
      return spin;
    }
    case WidgetKind::Memo: {
      auto* memo = new QPlainTextEdit;
      memo->setFixedHeight(64);
      return memo;
    }
    case WidgetKind::CheckList: {
      auto* list = new QListWidget;
      for (const QString& entry : entries) {
        auto* item = new QListWidgetItem(entry, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
      }
      // Lists the program fills get room for a few entries.
      list->setFixedHeight(entries.empty() ? 120 : std::min(120, 8 + 20 * static_cast<int>(entries.size())));
      return list;
    }
    case WidgetKind::Label: return new QLabel;
    default: return new QLineEdit;
  }
}

// A page's scroll area and the grid of its group boxes, two columns.
struct GroupHost {
  QWidget* content = nullptr;
  QGridLayout* grid = nullptr;
  std::map<QString, QFormLayout*> groups;
  int count = 0;
};

QWidget* ScrollingPage(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  return scroll;
}

QFormLayout* GroupLayout(GroupHost& host, const QString& caption) {
  auto found = host.groups.find(caption);
  if (found != host.groups.end()) return found->second;
  auto* box = new QGroupBox(caption);
  box->setObjectName(QString(caption).remove(' ') + "Group");
  auto* form = new QFormLayout(box);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  // Row 0 is left for the page's own controls (the language tabs).
  host.grid->addWidget(box, 1 + host.count / 2, host.count % 2, Qt::AlignTop);
  ++host.count;
  host.groups[caption] = form;
  return form;
}

GroupHost MakeHost() {
  GroupHost host;
  host.content = new QWidget;
  host.grid = new QGridLayout(host.content);
  host.grid->setAlignment(Qt::AlignTop);
  host.grid->setColumnStretch(0, 1);
  host.grid->setColumnStretch(1, 1);
  return host;
}

}  // namespace

const char* ConsolePageName(int page) { return kPageNames[page]; }
const char* ConsolePageCaption(int page) { return kPageCaptions[page]; }

std::vector<QWidget*> BuildConsolePages(QTabWidget* pageControl, SettingBinder& binder) {
  std::vector<GroupHost> pages;
  std::vector<QWidget*> holders;
  for (int page = 0; page < kConsolePageCount; ++page) {
    auto* sheet = new QWidget;
    sheet->setObjectName(kPageNames[page]);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    pages.push_back(MakeHost());
    holders.push_back(pages.back().content);
    layout->addWidget(ScrollingPage(pages.back().content));
    pageControl->addTab(sheet, kPageCaptions[page]);
  }
  // Tab widgets inside pages: "Tabs>Tab>Group".
  std::map<QString, QTabWidget*> tabWidgets;
  std::map<QString, GroupHost> tabHosts;
  auto* hidden = new QWidget(pageControl);
  hidden->setObjectName("HiddenControls");
  hidden->hide();
  std::map<QString, std::vector<ChoiceButton*>> choiceSets;

  for (const ConsoleControl& c : ConsoleControls()) {
    if (c.Kind == WidgetKind::FormSelector || c.Kind == WidgetKind::WindowBuilt) continue;  // the window's own
    QWidget* widget = MakeWidget(c);
    widget->setObjectName(Q(c.Control));
    if (c.Kind == WidgetKind::Hidden) {
      widget->setParent(hidden);
      binder.Bind(widget);
      continue;
    }
    const QStringList path = Q(c.Group).split('>');
    GroupHost* host = &pages[c.Page];
    if (path.size() == 3) {
      QTabWidget*& tabs = tabWidgets[path[0]];
      if (!tabs) {
        tabs = new QTabWidget;
        tabs->setObjectName(path[0]);
        pages[c.Page].grid->addWidget(tabs, 1000, 0, 1, 2);
      }
      const QString key = path[0] + ">" + path[1];
      auto found = tabHosts.find(key);
      if (found == tabHosts.end()) {
        found = tabHosts.emplace(key, MakeHost()).first;
        found->second.content->setObjectName(path[0] + "_" + QString(path[1]).remove(' '));
        tabs->addTab(found->second.content, path[1]);
      }
      host = &found->second;
    }
    QFormLayout* form = GroupLayout(*host, path.last());
    if (c.Kind == WidgetKind::CheckBox || c.Kind == WidgetKind::Toggle || c.Kind == WidgetKind::Choice ||
        c.Kind == WidgetKind::Radio)
      form->addRow(widget);
    else form->addRow(Q(c.Caption), widget);
    binder.Bind(widget);
    if (c.Kind == WidgetKind::Choice) choiceSets[Q(c.Items)].push_back(static_cast<ChoiceButton*>(widget));
  }
  for (auto& [name, set] : choiceSets)
    for (ChoiceButton* button : set) {
      QObject::connect(button, &QAbstractButton::toggled, button, [button, set](bool on) {
        if (!on) return;
        for (ChoiceButton* peer : set)
          if (peer != button && peer->isChecked()) peer->setChecked(false);
      });
    }
  return holders;
}

}  // namespace zorv
