/*
 * Builds the log tabs, the counters and a second job list for the home page, and keeps them in
 * step with the session's log view. User actions and timer ticks call a handler on the session and
 * then redraw_, which leads back to Redraw. Redraw compares generation numbers and row counts with
 * what the widgets already show, so the growing lists are only appended to unless a new generation
 * starts them afresh. StartMonitor must be called once to set the ticks going, and ShowJobListOn
 * is optional: without it the home list stays null and is skipped.
 */
#include "console/gui/log_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "console/forms/colour_tables.h"
#include "console/log/job_list_order.h"
#include "console/log/log_clearing.h"
#include "console/log/logged_output.h"
#include "console/log/status_monitor.h"

namespace zorv {
namespace {

// Each job item carries its index in the view's JobList under this role, because its place on
// screen no longer tells the row once the list is sorted.
constexpr int kModelRow = Qt::UserRole;
constexpr int kSubmittedColumn = 1;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A main log row: the code in the first column, the model's row kept for
// the handlers, "Submitted" sorted as a time.
class JobRowItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Column 0 holds a number as text: compared as text "10" would come before "9", so it is
  // converted first. An item outside a tree has no sort column and is compared by column 0. The
  // remaining columns use Qt's own comparison.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column == kSubmittedColumn)
      return SubmittedBefore(text(column).toStdString(), other.text(column).toStdString());
    if (column == 0) return text(0).toLongLong() < other.text(0).toLongLong();
    return QTreeWidgetItem::operator<(other);
  }
};

// A flat list with no expand marks. Edit triggers are off so that a double click can start an
// action instead of opening a cell editor; uniform heights spare Qt measuring each row, which
// needs rows of equal height.
QTreeWidget* ReportList(const char* name, const QStringList& captions) {
  auto* list = new QTreeWidget;
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setHeaderLabels(captions);
  return list;
}

// Ties a display to its count by a pointer to member, so a new counter needs just a line in the
// table. Name is set as the object name in the constructor and looked up again in Redraw.
struct Counter {
  const char* Name;
  const char* Caption;
  int JobChannelCounters::*Value;
};
constexpr Counter kCounters[] = {
    {"EmailDigits", "Number of E-Mails sent", &JobChannelCounters::Email},
    {"FaxDigits", "Number of Faxes sent", &JobChannelCounters::Fax},
    {"PrintDigits", "Number of printed\ndocuments", &JobChannelCounters::Print},
    {"ArchiveDigits", "Number of archived\nPDF documents", &JobChannelCounters::Archive},
    {"XMLDigits", "Number of archived\nXML documents", &JobChannelCounters::Xml},
    {"ErrorDigits", "Number of errors", &JobChannelCounters::Error},
    {"SMSDigits", "Number of SMSes sent", &JobChannelCounters::Sms},
    {"VoiceDigits", "Number of Voice calls", &JobChannelCounters::Voice},
};

}  // namespace

LogPage::LogPage(ConsoleSession& session, QGridLayout* page, std::function<void()> redraw, QObject* parent)
    : QObject(parent), session_(session), redraw_(std::move(redraw)) {
  auto* tabs = new QTabWidget;
  tabs->setObjectName("PageControl2");
  listView1_ = ReportList("ListView1", {" ", "Submitted", "User", "Form #", "E-Mail/Fax number/Path/Print", "Pages",
                                        "Subject", "Attn", "Status", "Computer", "Filepath", "Company"});
  listView1_->setSelectionMode(QAbstractItemView::SingleSelection);
  listView1_->setColumnHidden(10, true);
  listView1_->setMinimumHeight(260);
  listView1_->header()->setSectionsClickable(true);
  listView1_->header()->setSortIndicatorShown(true);
  listView1_->installEventFilter(this);
  tabs->addTab(listView1_, "Main Log ");
  logMemo_ = new QPlainTextEdit;
  logMemo_->setObjectName("LogMemo");
  logMemo_->setReadOnly(true);
  tabs->addTab(logMemo_, "Detailed log ");
  auto* words = new QWidget;
  auto* wordsLayout = new QGridLayout(words);
  listView2_ = ReportList("ListView2",
                          {"", "Page", "Left", "Top", "Right", "Bottom", "Red", "Green", "Blue", "Text"});
  listView2_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listView2_->setColumnWidth(0, 1);
  wordsLayout->addWidget(listView2_, 0, 0, 1, 4);
  auto* toVar = new QPushButton("to Variables");
  toVar->setObjectName("ToVarBtn");
  auto* toTrans = new QPushButton("to Translations");
  toTrans->setObjectName("toTransBtn");
  auto* margins = new QLabel("Extra margin pixels");
  margins->setObjectName("Label454");
  wordsLayout->addWidget(toVar, 1, 0);
  wordsLayout->addWidget(toTrans, 1, 1);
  wordsLayout->addWidget(margins, 1, 2);
  tabs->addTab(words, "Colours / words ");
  tabs_ = tabs;
  listView2_->header()->setSectionsClickable(true);
  // The position in the widget serves as the row in the view's ColourWords. This holds because the
  // widget never sorts itself: a header click sorts in the session and Redraw rebuilds the list in
  // that order.
  const auto selectedWords = [this] {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : listView2_->selectedItems()) rows.push_back(listView2_->indexOfTopLevelItem(item));
    return rows;
  };
  connect(listView2_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    SortColourWords(session_, column);
    redraw_();
  });
  connect(listView2_, &QTreeWidget::itemDoubleClicked, this, [this] {
    ExportColourWords(session_);
    redraw_();
  });
  // The row finder is a local of the constructor, so it is captured by value to live as long as
  // the connection.
  connect(toVar, &QPushButton::clicked, this, [this, selectedWords] {
    TakeColourWordsToVariables(session_, selectedWords());
    redraw_();
  });
  connect(toTrans, &QPushButton::clicked, this, [this, selectedWords] {
    TakeColourWordsToTranslations(session_, selectedWords());
    redraw_();
  });
  page->addWidget(tabs, 0, 0, 1, 2);

  auto* counters = new QGroupBox("Counters");
  counters->setObjectName("LogCountersGroup");
  auto* grid = new QGridLayout(counters);
  int i = 0;
  for (const Counter& c : kCounters) {
    auto* display = new QLCDNumber(6);
    display->setObjectName(c.Name);
    display->setSegmentStyle(QLCDNumber::Flat);
    display->setMinimumHeight(32);
    auto* caption = new QLabel(c.Caption);
    // Four counters to a band, each band a caption row with a display row below it. Counter 5 gets
    // its caption in row 2, column 1, and its display in row 3.
    grid->addWidget(caption, (i / 4) * 2, i % 4);
    grid->addWidget(display, (i / 4) * 2 + 1, i % 4);
    ++i;
  }
  // Empty grid rows take no height, so the high number just keeps the counters below anything
  // placed in the rows between.
  page->addWidget(counters, 1001, 0, 1, 2);

  // Connected after the tabs were added, because adding the first tab already emits this signal.
  // It also fires when Redraw switches the tab.
  connect(tabs, &QTabWidget::currentChanged, this, [this] {
    OfferClearLogByRows(session_);
    redraw_();
  });
  connect(listView1_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    OpenLoggedOutput(session_, item->data(0, kModelRow).toInt());
    redraw_();
  });
  connect(listView1_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    const Qt::SortOrder order = listView1_->sortColumn() == column && listView1_->header()->sortIndicatorOrder() ==
                                                                             Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    // This sorts once and does not turn on lasting sorting, so jobs that arrive later are added at
    // the bottom until a header is clicked again.
    listView1_->sortItems(column, order);
  });
  timer2_.setSingleShot(true);
  connect(&timer2_, &QTimer::timeout, this, [this] { Tick(); });
}

void LogPage::StartMonitor() { timer2_.start(5000); }

// The single-shot timer is restarted as the last step, so a slow tick delays the next: one that
// takes 2 seconds is followed by another 2.5 seconds after it began.
void LogPage::Tick() {
  StatusMonitorTick(session_);
  redraw_();
  timer2_.start(500);
}

// Gives the row in the view's JobList, not the place on screen, or -1 when no item is current; the
// F10 handler passes that -1 on as it is.
int LogPage::SelectedRow() const {
  const QTreeWidgetItem* item = listView1_->currentItem();
  return item ? item->data(0, kModelRow).toInt() : -1;
}

bool LogPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listView1_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_F10) {
    ShowLoggedOutputInFolder(session_, SelectedRow());
    // Swallows the key so that the list does not handle F10 as well.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void LogPage::ShowJobListOn(QGridLayout* home) {
  homeList_ = ReportList("HomeJobList", {" ", "Submitted", "User", "Form #", "E-Mail/Fax number/Path/Print", "Pages",
                                         "Subject", "Attn", "Status", "Computer", "Filepath", "Company"});
  homeList_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The home page shows what was done for whom; the Log page has the rest.
  for (int column : {7, 9, 10, 11}) homeList_->setColumnHidden(column, true);
  // Widths for the first seven columns, up to "Subject" with 120; the others keep their default.
  int column = 0;
  for (int width : {36, 130, 90, 60, 220, 50, 120}) homeList_->setColumnWidth(column++, width);
  homeList_->setMinimumHeight(220);
  auto* box = new QGroupBox("Jobs");
  box->setObjectName("JobsGroup");
  auto* layout = new QGridLayout(box);
  layout->addWidget(homeList_, 0, 0);
  home->addWidget(box, 0, 0, 1, 2);
  connect(homeList_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    OpenLoggedOutput(session_, item->data(0, kModelRow).toInt());
    redraw_();
  });
}

// Used for both job lists, each with its own record of what it shows. With 5 rows shown and 8 in
// the view, rows 5 to 7 are added and the record becomes 8. A new generation empties the list
// first, even when the view has no rows to put in.
void LogPage::FillJobList(QTreeWidget* list, ShownRows& shown) {
  const LogPageView& log = session_.view.Log;
  if (shown.Generation != log.JobListGeneration) {
    shown.Generation = log.JobListGeneration;
    list->clear();
    shown.Rows = 0;
  }
  if (shown.Rows >= log.JobList.Rows.size()) return;
  // New rows go where the list's sort puts them; the list is sorted only
  // when a header is clicked.
  const bool sorting = list->isSortingEnabled();
  list->setSortingEnabled(false);
  QList<QTreeWidgetItem*> items;
  for (; shown.Rows < log.JobList.Rows.size(); ++shown.Rows) {
    const JobListRow& row = log.JobList.Rows[shown.Rows];
    auto* item = new JobRowItem;
    item->setText(0, QString::number(row.Icon));
    item->setData(0, kModelRow, static_cast<int>(shown.Rows));
    // Column 0 is taken by the icon number, so the view's columns are shifted by one.
    for (std::size_t c = 0; c < row.Columns.size(); ++c) item->setText(static_cast<int>(c) + 1, Q(row.Columns[c]));
    item->setTextAlignment(5, Qt::AlignRight);
    items << item;
  }
  list->addTopLevelItems(items);
  list->setSortingEnabled(sorting);
  // Reached only when rows were added, so an idle tick does not move the user's scroll position.
  list->scrollToBottom();
}

void LogPage::Redraw() {
  const LogPageView& log = session_.view.Log;
  FillJobList(listView1_, jobRows_);
  // The home list has a separate count, so it is filled from row 0 even if it was created after
  // the main list had rows.
  if (homeList_) FillJobList(homeList_, homeRows_);
  if (detailGeneration_ != log.DetailGeneration) {
    detailGeneration_ = log.DetailGeneration;
    logMemo_->clear();
    detailLinesShown_ = 0;
  }
  for (; detailLinesShown_ < log.DetailLines.size(); ++detailLinesShown_)
    logMemo_->appendPlainText(Q(log.DetailLines[detailLinesShown_]));
  // Unlike the job lists, this one is rebuilt as a whole for each new generation, which also
  // clears the selection.
  if (colourWordsGeneration_ != log.ColourWordsGeneration) {
    colourWordsGeneration_ = log.ColourWordsGeneration;
    listView2_->clear();
    QList<QTreeWidgetItem*> items;
    for (const ColourWordRow& r : log.ColourWords) {
      auto* item = new QTreeWidgetItem(QStringList{"", Q(r.Page), Q(r.Left), Q(r.Top), Q(r.Right), Q(r.Bottom),
                                                   Q(r.Red), Q(r.Green), Q(r.Blue), Q(r.Text)});
      for (int c = 1; c <= 8; ++c) item->setTextAlignment(c, Qt::AlignRight);
      items << item;
    }
    listView2_->addTopLevelItems(items);
  }
  // A one-time request to change tabs. It is reset before the switch because setCurrentIndex emits
  // currentChanged, whose slot calls redraw_ and comes back here; with the request still set, it
  // would be carried out again.
  if (const int tab = log.ShowTab; tab >= 0) {
    session_.view.Log.ShowTab = -1;
    tabs_->setCurrentIndex(tab);
  }
  QWidget* window = listView1_->window();
  // Found by object name in the whole window, so renaming one of these widgets would silently
  // leave it out.
  for (const char* name : {"ToVarBtn", "toTransBtn", "Label454"})
    if (auto* w = window->findChild<QWidget*>(name)) w->setEnabled(log.ColourWordButtonsEnabled);
  for (const Counter& c : kCounters)
    if (auto* display = window->findChild<QLCDNumber*>(c.Name)) display->display(log.JobList.Counters.*c.Value);
}

}  // namespace zorv
