/*
 * Adds to the ready-made form pages what plain settings can't supply: two editable grids,
 * letterhead previews, an HTML body editor, a voice test, help and invoice tools, and file
 * pickers. The constructor builds these once, finding existing widgets by object name. User
 * actions call handlers that change the session, then the redraw callback runs. Redraw and its
 * helpers bring the widgets up to date by comparing counters in the session's view with the last
 * ones drawn, so unchanged text and pictures are not loaded again. Double-clicks, key presses and
 * resizes arrive through one event filter.
 */
#include "console/gui/form_pages.h"

#include <QAbstractSlider>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "console/forms/colour_tables.h"
#include "console/forms/form_page_edits.h"
#include "console/forms/form_variables_help.h"
#include "console/gui/form_table_models.h"
#include "console/gui/form_variables_window.h"
#include "console/gui/html_highlighter.h"
#include "console/help_links.h"
#include "console/forms/html_body_editor.h"
#include "console/forms/letterhead_previews.h"
#include "console/forms/letterhead_render.h"
#include "console/window_layout.h"
#include "delivery/phone/speech_to_mp3.h"
#include "platform/tts/text_to_speech.h"

namespace zorv {
namespace {

QPushButton* Button(const char* name, const QString& text) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  return button;
}

QLabel* Label(const char* name, const QString& text) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

QTableView* Grid(const char* name) {
  auto* grid = new QTableView;
  grid->setObjectName(name);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->setMinimumHeight(360);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return grid;
}

struct FileFieldName {
  const char* Name;
  FileField Field;
};
// Fields listed here get a picker icon in BindFileFields and open their file on a double-click in
// eventFilter. Both match on the widget's object name, so the spelling here must equal the name
// the page uses.
constexpr FileFieldName kPickedFields[] = {
    {"Watermark1", FileField::Watermark1},         {"Watermark2", FileField::Watermark2},
    {"Watermark3", FileField::Watermark3},         {"Copy1", FileField::Copy1},
    {"Copy2", FileField::Copy2},                   {"Copy3", FileField::Copy3},
    {"TaskRTFTemplate1", FileField::TaskRTFTemplate1}, {"TaskRTFTemplate2", FileField::TaskRTFTemplate2},
    {"TaskSelectQuery", FileField::TaskSelectQuery},   {"TaskUpdateQuery", FileField::TaskUpdateQuery},
    {"XMLEmailTemplate", FileField::XMLEmailTemplate}};

struct OpenedFieldName {
  const char* Name;
  OpenedField Field;
};
// These fields only open on a double-click and get no picker from this table. Several names share
// one target: a double-click on PDFParam2 or XMLParam3 passes PdfPath1, just as PDFPath1 itself
// does.
constexpr OpenedFieldName kOpenedFields[] = {
    {"HTMLBody", OpenedField::HtmlBody},  {"PDFPath1", OpenedField::PdfPath1}, {"PDFParam1", OpenedField::PdfPath1},
    {"PDFParam2", OpenedField::PdfPath1}, {"PDFParam3", OpenedField::PdfPath1}, {"XMLParam1", OpenedField::PdfPath1},
    {"XMLParam2", OpenedField::PdfPath1}, {"XMLParam3", OpenedField::PdfPath1}, {"PDFPath2", OpenedField::PdfPath2},
    {"PDFPath3", OpenedField::PdfPath3},  {"XMLPath1", OpenedField::XmlPath1},  {"XMLPath2", OpenedField::XmlPath2},
    {"XMLPath3", OpenedField::XmlPath3}};

constexpr const char* kCompactHidden[] = {"PasteColourRegionBtn", "GotoColoursWordsBtn", "VariablesHint1",
                                          "VariablesHint2", "VariablesHint3"};
constexpr const char* kInvoiceLayoutHidden[] = {"HelpBtn2",  "SetupBtn", "TranslateBtn", "FormTemplatesBtn",
                                                "StartClientBtn1", "Panel5", "ToVarBtn", "Label454",
                                                "toTransBtn", "RectangleMargins"};

// The cast is unchecked, so each page passed in must already have a QGridLayout as its layout.
QGridLayout* PageGrid(QWidget* page) { return static_cast<QGridLayout*>(page->layout()); }

}  // namespace

// The pages are looked up by the Page constants, so the vector must reach the highest one used
// here. Redraw relies on the grids, their models and the help window made below, so it must not be
// called before this constructor has finished.
FormPages::FormPages(ConsoleSession& session, QMainWindow* window, const std::vector<QWidget*>& pages,
                     std::function<void()> redraw)
    : QObject(window), session_(session), window_(window), redraw_(std::move(redraw)) {
  BuildVariablesPage(pages[PageVariables]);
  BuildTranslationsPage(pages[PageTranslations]);
  BuildPaperPage(pages[PagePaper]);
  BuildMailBody();
  BuildVoiceTest();
  BuildHelpLinks(pages[PageHelp]);
  BuildInvoiceHelpers(pages[PageInvoice]);
  BindFileFields();
  help_ = new FormVariablesWindow(session_, window_);
  speechTimer_.setInterval(100);
  // Runs every 100 ms while a voice test lasts. A true result from DeliverEvents or an exception
  // drops the speech, and with no speech left the timer stops itself until Play starts it again.
  connect(&speechTimer_, &QTimer::timeout, this, [this] {
    // The speech reports while it runs; once it is done it is let go.
    try {
      if (speech_ && speech_->DeliverEvents()) speech_.reset();
    } catch (const std::exception&) {
      speech_.reset();
    }
    if (!speech_) speechTimer_.stop();
  });
}

FormPages::~FormPages() = default;

// For actions that need nothing but the session. Handlers with further arguments are called in
// their own lambdas, which then redraw in the same way.
void FormPages::Handle(void (*handler)(ConsoleSession&)) {
  handler(session_);
  redraw_();
}

void FormPages::BuildVariablesPage(QWidget* page) {
  auto* box = new QGroupBox("Variables of the form");
  box->setObjectName("VariablesGridGroup");
  auto* grid = new QGridLayout(box);
  colorGrid_ = Grid("ColorGrid");
  variables_ = new VariablesModel(session_, redraw_, this);
  colorGrid_->setModel(variables_);
  grid->addWidget(colorGrid_, 0, 0, 1, 4);
  auto* picture = new QLabel;
  picture->setObjectName("Image42");
  picture->setPixmap(window_->style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24));
  picture->setToolTip("Right-click for the compact or the full grid");
  picture->installEventFilter(this);
  QPushButton* paste = Button("PasteColourRegionBtn", "Paste Colour/Region");
  QPushButton* back = Button("GotoColoursWordsBtn", "Back to Colours / Words");
  grid->addWidget(picture, 1, 0);
  grid->addWidget(paste, 1, 1);
  grid->addWidget(back, 1, 2);
  grid->addWidget(Label("VariablesHint1", "Copy colours and regions from the colours/words list of the last job."), 2, 0, 1, 4);
  grid->addWidget(Label("VariablesHint2", "A black colour pastes the region as well."), 3, 0, 1, 4);
  grid->addWidget(Label("VariablesHint3", "Attach: the variable goes with the data; Header: it is a header item."), 4, 0, 1, 4);
  PageGrid(page)->addWidget(box, 0, 0, 1, 2);
  connect(paste, &QPushButton::clicked, this, [this] { Handle(PasteIntoVariable); });
  connect(back, &QPushButton::clicked, this, [this] { Handle(BackToColourWords); });
  // The view keeps the row number so that handlers, which see only the session, know which
  // variable is meant. With no current row, the number stored is -1.
  connect(colorGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { session_.view.Forms.Tables.CurrentVariable = current.row(); });
  // A model reset makes a new selection model's rows current: follow it too.
  connect(variables_, &QAbstractItemModel::modelReset, this, [this] {
    // A selection model's own reset sends no row change, so the stored row survives and can be
    // restored. This slot is connected after setModel and so runs after the grid has reset itself.
    // The range check covers a list that became shorter.
    const int row = session_.view.Forms.Tables.CurrentVariable;
    if (row >= 0 && row < variables_->rowCount()) colorGrid_->setCurrentIndex(variables_->index(row, 0));
  });
}

void FormPages::BuildTranslationsPage(QWidget* page) {
  auto* box = new QGroupBox("Translations");
  box->setObjectName("TranslationsGridGroup");
  auto* grid = new QGridLayout(box);
  commandGrid_ = Grid("CommandGrid");
  translations_ = new TranslationsModel(session_, redraw_, this);
  commandGrid_->setModel(translations_);
  // The filter is what makes Insert and Ctrl+Delete work on this grid; see the key handling in
  // eventFilter.
  commandGrid_->installEventFilter(this);
  commandGrid_->setToolTip("Insert adds a row, Ctrl+Delete removes the current one");
  grid->addWidget(commandGrid_, 0, 0, 1, 3);
  QPushButton* paste = Button("PasteTextColourRegion", "Paste Text/Colour/Region");
  QPushButton* back = Button("JvXPButton4", "Back to Colours / Words");
  grid->addWidget(paste, 1, 0);
  grid->addWidget(back, 1, 1);
  PageGrid(page)->addWidget(box, 0, 0, 1, 2);
  connect(paste, &QPushButton::clicked, this, [this] { Handle(PasteIntoTranslations); });
  connect(back, &QPushButton::clicked, this, [this] { Handle(BackToColourWords); });
  connect(commandGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { session_.view.Forms.Tables.CurrentTranslation = current.row(); });
}

void FormPages::BuildPaperPage(QWidget* page) {
  auto* tabs = page->findChild<QTabWidget*>("PaperControl");
  if (tabs)
    connect(tabs, &QTabWidget::currentChanged, this, [this](int tab) {
      // Changing the tab only alters which preview is visible, so the previews are drawn directly
      // without the full redraw callback.
      session_.view.Forms.Letterheads.PaperTab = tab;
      DrawPreviews();
    });
  auto* rotate = new QGroupBox("Rotate the letterhead shown");
  rotate->setObjectName("RotateGroup");
  auto* row = new QHBoxLayout(rotate);
  const struct {
    const char* name;
    const char* text;
    Rotation rotation;
  } buttons[] = {{"RotateLeft", "Rotate Page 90° to the left", Rotation::Left},
                 {"RotateRight", "Rotate Page 90° to the right", Rotation::Right},
                 {"RotateNone", "Rotate Page 180°", Rotation::UpsideDown}};
  for (const auto& b : buttons) {
    QPushButton* button = Button(b.name, b.text);
    row->addWidget(button);
    // The rotation is copied into the lambda, as the button table does not outlive this method.
    connect(button, &QPushButton::clicked, this, [this, rotation = b.rotation] {
      RotateLetterhead(session_, rotation);
      redraw_();
    });
  }
  // Rows 1001 and 1002 place the rotate box directly above the preview panel and below any
  // lower-numbered rows of the page. Empty grid rows in between take up no height.
  PageGrid(page)->addWidget(rotate, 1001, 0, 1, 2);
  // The previews lie in Panel4, whose size the window's resize layout gives them.
  auto* panel = new QWidget;
  panel->setObjectName("Panel4");
  panel->setMinimumHeight(420);
  // The labels are numbered from 1 while the array starts at 0, so panes_[0] is named WB1. They
  // are in no layout: their size comes from the panel's resize event.
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    auto* pane = new QLabel(panel);
    pane->setObjectName(QString("WB%1").arg(i + 1));
    pane->setAlignment(Qt::AlignCenter);
    pane->setAccessibleName(QString("Letterhead preview %1").arg(i + 1));
    pane->installEventFilter(this);
    panes_[i] = pane;
  }
  // Installed after the loop, so the resize handling, which uses each pane without a null check,
  // finds them all filled in.
  panel->installEventFilter(this);
  PageGrid(page)->addWidget(panel, 1002, 0, 1, 2);
}

// Puts a preview and an HTML editor below the plain message text, in the same form. If the message
// field or its form isn't found, browser_ and editor_ are not created here and DrawMailBody
// returns at once.
void FormPages::BuildMailBody() {
  auto* message = window_->findChild<QPlainTextEdit*>("MessageText");
  if (!message) return;
  auto* form = qobject_cast<QFormLayout*>(message->parentWidget()->layout());
  if (!form) return;
  int row = -1;
  QFormLayout::ItemRole role;
  form->getWidgetPosition(message, &row, &role);
  // The row stays negative when the message field is not placed directly in this form, and then
  // there is no position to insert at.
  if (row < 0) return;
  messageForm_ = form;
  messagePanel_ = new QWidget;
  messagePanel_->setObjectName("MessagePanel");
  // The order of adding matters: the browser becomes index 0 and the editor panel index 1, and
  // DrawMailBody switches between them by these numbers.
  auto* stack = new QStackedLayout(messagePanel_);
  browser_ = new QTextBrowser;
  browser_->setObjectName("WebBrowser1");
  // A click on a link must not replace the body file shown in the preview.
  browser_->setOpenLinks(false);
  // Mouse events of a scrolling widget go to its viewport, so the double-click filter has to sit
  // there and not on the browser.
  browser_->viewport()->installEventFilter(this);
  stack->addWidget(browser_);
  auto* editorPanel = new QWidget;
  editorPanel->setObjectName("HTMLEditPanel");
  auto* editorColumn = new QVBoxLayout(editorPanel);
  editorColumn->setContentsMargins(0, 0, 0, 0);
  editor_ = new QPlainTextEdit;
  editor_->setObjectName("HTMLEdit");
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  editor_->setFont(QFont("Monospace"));
  new HtmlHighlighter(editor_->document());
  editorColumn->addWidget(editor_, 1);
  auto* bar = new QWidget;
  bar->setObjectName("Panel19");
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(0, 0, 0, 0);
  QPushButton* save = Button("HTMLEditSave", "Save");
  QPushButton* cancel = Button("HTMLEditCancel", "Cancel");
  auto* search = new QLineEdit;
  search->setObjectName("SearchHTML");
  search->setPlaceholderText("Search");
  auto* upDown = new QWidget;
  upDown->setObjectName("JvUpDown1");
  auto* upDownRow = new QHBoxLayout(upDown);
  upDownRow->setContentsMargins(0, 0, 0, 0);
  auto* previous = new QToolButton;
  previous->setObjectName("SearchBack");
  previous->setText("Previous");
  auto* next = new QToolButton;
  next->setObjectName("SearchForward");
  next->setText("Next");
  upDownRow->addWidget(previous);
  upDownRow->addWidget(next);
  barRow->addWidget(save);
  barRow->addWidget(cancel);
  barRow->addWidget(new QLabel("Find:"));
  barRow->addWidget(search, 1);
  barRow->addWidget(upDown);
  editorColumn->addWidget(bar);
  stack->addWidget(editorPanel);
  messagePanel_->setMinimumHeight(260);
  QPushButton* toggle = Button("JvXPButton7", "Text/HTML");
  // With the message text in row 3, the panel goes into row 4 and the button into row 5.
  form->insertRow(row + 1, "Body file", messagePanel_);
  form->insertRow(row + 2, toggle);

  // The search works on UTF-16 text because the cursor of the editor counts in the same units. A
  // selection from 10 to 14 is passed as start 10 and length 4. The hit is not selected here: the
  // handler leaves it in the session's view, and DrawMailBody selects it during the redraw.
  const auto searchOnce = [this, search](bool forward) {
    const QTextCursor cursor = editor_->textCursor();
    const QString raw = editor_->document()->toRawText();
    const QString word = search->text();
    SearchHtmlBody(session_, raw.toStdU16String(), word.toStdU16String(), cursor.selectionStart(),
                   cursor.selectionEnd() - cursor.selectionStart(), forward);
    redraw_();
  };
  connect(search, &QLineEdit::returnPressed, this, [searchOnce] { searchOnce(true); });
  connect(next, &QToolButton::clicked, this, [searchOnce] { searchOnce(true); });
  connect(previous, &QToolButton::clicked, this, [searchOnce] { searchOnce(false); });
  connect(toggle, &QPushButton::clicked, this, [this] { Handle(ToggleHtmlEditor); });
  connect(save, &QPushButton::clicked, this, [this] {
    SaveHtmlBody(session_, editor_->document()->toRawText().toStdString());
    redraw_();
  });
  connect(cancel, &QPushButton::clicked, this, [this] { Handle(CancelHtmlEdit); });
}

void FormPages::BuildVoiceTest() {
  auto* voice = window_->findChild<QWidget*>("VoiceText");
  auto* form = voice ? qobject_cast<QFormLayout*>(voice->parentWidget()->layout()) : nullptr;
  if (!form) return;
  QPushButton* play = Button("SpeedButton4", "Play");
  form->addRow(play);
  connect(play, &QPushButton::clicked, this, [this] {
    // The running speech is handed over and replaced by the result, so this class holds at most
    // one. The result can be empty, and then the event timer is not started.
    speech_ = StartVoiceTest(session_, std::move(speech_));
    if (speech_) speechTimer_.start();
    redraw_();
  });
  // A track bar moved while the test speaks: the speech goes on with the new
  // values from its current word, without holding up the window.
  retuneTimer_.setSingleShot(true);
  retuneTimer_.setInterval(150);
  connect(&retuneTimer_, &QTimer::timeout, this, [this] {
    // The speech may have ended between the movement and this moment, hence the check. When
    // retuning reports false the speech is dropped, and the event timer stops on its next tick.
    if (speech_ && !RetuneVoiceTest(session_, *speech_)) speech_.reset();
  });
  for (const char* name : {"MP3Volume", "MP3Rate", "MP3Pitch"})
    if (auto* bar = window_->findChild<QAbstractSlider*>(name))
      connect(bar, &QAbstractSlider::valueChanged, this, [this] {
        if (speech_) retuneTimer_.start();
      });
  // The installed voices join the list when the voice tab first shows.
  if (auto* tabs = window_->findChild<QTabWidget*>("JvPageControl1"))
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int tab) {
      auto* voices = window_->findChild<QComboBox*>("VoiceLanguageBox");
      // More than one entry means the list is already filled, so later visits to the tab add
      // nothing twice. The tab is recognised by its caption, which must stay "Voice Text" for this
      // to work.
      if (!voices || tabs->tabText(tab) != "Voice Text" || voices->count() > 1) return;
      VoiceLists lists;
      // A failed query leaves the list as it was, so the next visit to the tab tries again.
      if (FillVoiceLists(session_.rt, lists).failed()) return;
      // Filling the list is not a choice by the user. The combo's signals are blocked so that
      // adding items and restoring the text don't look like one to its listeners.
      const QSignalBlocker block(voices);
      const QString current = voices->currentText();
      for (const std::string& name : lists.Voices) voices->addItem(QString::fromStdString(name));
      voices->setCurrentText(current);
    });
  QPushButton* direction = Button("SpeedButton2", "Right to left");
  direction->setCheckable(true);
  if (auto* message = window_->findChild<QWidget*>("EmailSubject"))
    if (auto* messageForm = qobject_cast<QFormLayout*>(message->parentWidget()->layout()))
      messageForm->addRow(direction);
  // The direction is set on the whole window, not only on the message fields; child widgets
  // without a direction of their own follow it.
  connect(direction, &QPushButton::toggled, this, [this](bool on) {
    window_->setLayoutDirection(on ? Qt::RightToLeft : Qt::LeftToRight);
  });
}

void FormPages::BuildHelpLinks(QWidget* page) {
  auto* box = new QGroupBox("Contact");
  box->setObjectName("ContactGroup");
  auto* column = new QVBoxLayout(box);
  const struct {
    const char* name;
    const char* text;
    ContactOffice office;
  } offices[] = {{"Contact2", "Asia-Pacific office", ContactOffice::AsiaPacific},
                 {"Contact3", "European office", ContactOffice::Europe},
                 {"contact4", "European support", ContactOffice::Europe}};
  // Contact3 and contact4 both lead to the European page; only their captions differ.
  for (const auto& o : offices) {
    QPushButton* button = Button(o.name, o.text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    column->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, office = o.office] {
      OpenContactPage(session_, office);
      redraw_();
    });
  }
  PageGrid(page)->addWidget(box, 0, 1);
}

void FormPages::BuildInvoiceHelpers(QWidget* page) {
  auto* box = new QGroupBox("E-invoice tools");
  box->setObjectName("InvoiceToolsGroup");
  auto* form = new QFormLayout(box);
  QPushButton* docs = Button("JvXPButton3", "Documentation");
  QPushButton* check = Button("CheckABN", "Search the company register");
  auto* date = new QLineEdit;
  date->setObjectName("Edit3");
  auto* normalised = new QLineEdit;
  normalised->setObjectName("Edit4");
  normalised->setReadOnly(true);
  auto* logo = Label("BilvaneLogo", "E-invoice");
  logo->setFixedSize(500, 96);  // the hot spot lies at its right edge
  logo->installEventFilter(this);
  form->addRow(docs);
  form->addRow(check);
  form->addRow("Date test", date);
  form->addRow("Read as", normalised);
  form->addRow(logo);
  PageGrid(page)->addWidget(box, 998, 0, 1, 2);
  connect(docs, &QPushButton::clicked, this, [this] { Handle(OpenInvoiceClientSite); });
  connect(check, &QPushButton::clicked, this, [this, check] {
    check->setEnabled(false);
    LookUpVendorBusinessNumber(session_);
    check->setEnabled(true);
    redraw_();
  });
  // The result follows every change of the text and goes straight into the read-only field, with
  // no redraw of the window.
  connect(date, &QLineEdit::textChanged, this, [this, normalised](const QString& text) {
    normalised->setText(QString::fromStdString(DateTestResult(session_, text.toStdString())));
  });
}

// Gives the file fields their picker icons and installs the event filter that handles their
// double-clicks. A name with no matching line edit in the window is passed over.
void FormPages::BindFileFields() {
  for (const FileFieldName& f : kPickedFields) {
    auto* edit = window_->findChild<QLineEdit*>(f.Name);
    if (!edit) continue;
    QAction* pick = edit->addAction(window_->style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    // The action's name comes from the field's, so Watermark1 gets Watermark1Pick.
    pick->setObjectName(QString(f.Name) + "Pick");
    pick->setToolTip("Choose a file");
    connect(pick, &QAction::triggered, this, [this, field = f.Field] {
      PickLetterheadFile(session_, field);
      redraw_();
    });
    edit->installEventFilter(this);
  }
  for (const OpenedFieldName& f : kOpenedFields)
    if (auto* edit = window_->findChild<QLineEdit*>(f.Name)) edit->installEventFilter(this);
  // HTMLBody has its double-click from the table above, but its picker is a separate handler that
  // takes no field, so it is added by hand.
  if (auto* body = window_->findChild<QLineEdit*>("HTMLBody")) {
    QAction* pick = body->addAction(window_->style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    pick->setObjectName("HTMLBodyPick");
    connect(pick, &QAction::triggered, this, [this] { Handle(PickHtmlBody); });
  }
  // The flag tells the check which pair of passwords to look at: false for the first two fields,
  // true for the two archive fields. The uneven capitals in the names are part of the look-up and
  // must match the widgets.
  for (const auto& [name, archive] : {std::pair{"PDFOpenPassword", false}, std::pair{"PDFOwnerPassword", false},
                                      std::pair{"PDFOpenPassWord1", true}, std::pair{"PDFOwnerPassword1", true}})
    if (auto* edit = window_->findChild<QLineEdit*>(name))
      connect(edit, &QLineEdit::editingFinished, this, [this, archive = archive] {
        CheckPdfPasswords(session_, archive);
        redraw_();
      });
  if (auto* init = window_->findChild<QLineEdit*>("PrinterInitString")) init->installEventFilter(this);
  if (auto* owner = window_->findChild<QLineEdit*>("DefaultOwnerPassword")) {
    // Guards against changes by accident; the double-click branch of eventFilter unlocks the
    // field.
    owner->setReadOnly(true);
    owner->setToolTip("Double-click to change");
    owner->installEventFilter(this);
  }
}

// Serves all the widgets this class watches and tells them apart by object name, or by pointer for
// the grid and the browser's viewport. Returning true swallows the event. Mouse presses and
// resizes are acted on but still passed to the widget.
bool FormPages::eventFilter(QObject* watched, QEvent* event) {
  const QString name = watched->objectName();
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonDblClick) {
    for (const FileFieldName& f : kPickedFields)
      if (name == f.Name) {
        OpenLetterheadFile(session_, f.Field);
        return true;
      }
    for (const OpenedFieldName& f : kOpenedFields)
      if (name == f.Name) {
        OpenFieldFile(session_, f.Field);
        return true;
      }
    if (name == "DefaultOwnerPassword") {
      static_cast<QLineEdit*>(watched)->setReadOnly(false);
      return true;
    }
    if (browser_ && watched == browser_->viewport()) {
      // With no address there is nothing to open, but the double-click is swallowed all the same.
      if (!session_.view.Forms.Html.BrowserAddress.empty()) session_.shell.Open(session_.view.Forms.Html.BrowserAddress);
      return true;
    }
  }
  if (type == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The position is relative to the picture pressed, which is what a hot spot within it needs.
    const QPoint at = mouse->position().toPoint();
    const bool right = mouse->button() == Qt::RightButton;
    if (name == "Image42") {
      ToggleCompactGrid(session_, at.x(), at.y(), right);
      redraw_();
    } else if (name == "BilvaneLogo") {
      const bool ctrlAlt = (mouse->modifiers() & Qt::ControlModifier) && (mouse->modifiers() & Qt::AltModifier);
      LogoPressed(session_, BrandLogo::Invoice, at.x(), at.y(), ctrlAlt, right);
      redraw_();
    }
  }
  if (type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (name == "PrinterInitString" && key->key() == Qt::Key_Escape) {
      auto* edit = static_cast<QLineEdit*>(watched);
      const QString text = edit->text();
      // The edit counts UTF-16 units, while InsertEscapeMark gets a caret in UTF-8 bytes. With an
      // "é" before the caret, position 1 becomes byte 2. The returned caret is turned back below
      // by measuring the text in front of it as a QString.
      const std::size_t caret = text.left(edit->cursorPosition()).toUtf8().size();
      const auto [updated, after] = InsertEscapeMark(text.toStdString(), caret);
      session_.rt.settings.set(S::PrinterInitString_Text, updated, SettingOrigin::User);
      redraw_();
      // The caret is placed after the redraw, because refreshing a line edit's text moves its
      // cursor to the end.
      edit->setCursorPosition(static_cast<int>(QString::fromStdString(updated.substr(0, after)).size()));
      return true;
    }
    if (watched == commandGrid_ && key->key() == Qt::Key_Insert) {
      Handle(AppendTranslation);
      return true;
    }
    if (watched == commandGrid_ && key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
      const int row = commandGrid_->currentIndex().row();
      // With no current row the index is -1, and the question is not even asked. The redraw
      // follows whether or not a row was deleted.
      if (row >= 0 && session_.prompter.Confirm("Delete record?")) DeleteTranslation(session_, row);
      redraw_();
      return true;
    }
  }
  if (type == QEvent::Resize && name == "Panel4") {
    const auto* panel = static_cast<QWidget*>(watched);
    // The previews get their size from the window's width and the panel's own area. The panes are
    // watched too, but their names differ from Panel4, so resizing them here does not lead back
    // into this branch.
    const ResizedLayout layout = ResizedWindowLayout(window_->width(), PaneRect{0, 0, panel->width(), panel->height()},
                                                     PaneRect{}, true);
    for (QLabel* pane : panes_) pane->resize(layout.PreviewWidth, layout.PreviewHeight);
    DrawPreviews();
  }
  return QObject::eventFilter(watched, event);
}

void FormPages::DrawPreviews() {
  // Nothing is recorded while another page shows, so a letterhead loaded meanwhile still counts as
  // new when the paper page is next drawn.
  if (session_.view.Page != PagePaper) return;
  const LetterheadView& v = session_.view.Forms.Letterheads;
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    QLabel* pane = panes_[i];
    if (!pane) continue;
    // Visibility is set before the unchanged check, so a change of tab takes effect even when no
    // picture has to be rendered again.
    pane->setVisible(static_cast<int>(i) == v.PaperTab);
    const QSize size = pane->size();
    // Rendering is repeated only for a new load or a new size. Both are noted before rendering, so
    // a page that can't be rendered leaves the pane empty and isn't tried again until one of them
    // changes.
    if (paneLoads_[i] == v.Panes[i].Loads && paneSizes_[i] == size) continue;
    paneLoads_[i] = v.Panes[i].Loads;
    paneSizes_[i] = size;
    const std::string& shown = v.Panes[i].Shown;
    const auto page = shown == kBlankPreview ? std::nullopt
                                             : RenderLetterheadPreview(shown, size.width(), size.height());
    if (!page) {
      pane->clear();
      continue;
    }
    // The line length is given because the pixels are packed at three bytes each, while QImage
    // would otherwise expect lines padded to four bytes: 501 pixels take 1503 bytes, not 1504. The
    // image only points into the page's buffer, so copy() gives it pixels of its own.
    const QImage image(page->Pixels.data(), page->Width, page->Height, page->Width * 3, QImage::Format_RGB888);
    pane->setPixmap(QPixmap::fromImage(image.copy()));
  }
}

void FormPages::DrawMailBody() {
  if (!browser_ || !editor_) return;
  HtmlBodyView& v = session_.view.Forms.Html;
  if (browserLoads_ != v.BrowserLoads) {
    browserLoads_ = v.BrowserLoads;
    browser_->clear();
    if (!v.BrowserAddress.empty()) {
      const QUrl url = QUrl::fromLocalFile(QString::fromStdString(v.BrowserAddress));
      // Lets relative links in the body, such as pictures, be found in the folder of the body
      // file.
      browser_->setSearchPaths({QFileInfo(url.toLocalFile()).absolutePath()});
      browser_->setSource(url);
      // Setting the same address again doesn't read the file anew, so the reload is needed to show
      // a body that was just saved.
      browser_->reload();
    }
  }
  // The text is replaced only when the handlers have loaded a new one. Doing so on every redraw
  // would wipe out what the user is typing.
  if (editorLoads_ != v.EditorLoads) {
    editorLoads_ = v.EditorLoads;
    editor_->setPlainText(QString::fromStdString(v.EditorText));
  }
  // Must come after the text, since replacing that resets the cursor. The first call sets the
  // anchor and the second extends from it: start 10 and length 4 select positions 10 to 14.
  if (selectionLoads_ != v.SelectionLoads) {
    selectionLoads_ = v.SelectionLoads;
    QTextCursor cursor = editor_->textCursor();
    cursor.setPosition(v.SelectionStart);
    cursor.setPosition(v.SelectionStart + v.SelectionLength, QTextCursor::KeepAnchor);
    editor_->setTextCursor(cursor);
  }
  // One at a time: the editor, the preview while the body file exists, else
  // the message text.
  auto* stack = static_cast<QStackedLayout*>(messagePanel_->layout());
  const int shown = v.EditorVisible ? 1 : 0;
  if (stack->currentIndex() != shown) stack->setCurrentIndex(shown);
  const bool html = v.EditorVisible || v.BodyFileExists;
  // Hiding the form row takes its label away along with the field, which hiding the widget alone
  // might not.
  if (auto* message = window_->findChild<QWidget*>("MessageText")) messageForm_->setRowVisible(message, !html);
  messageForm_->setRowVisible(messagePanel_, html);
}

// Safe to call often: the grids are reset only when their generation or row count differs from
// what they show. The order matters in places, as noted below.
void FormPages::Redraw() {
  const FormTablesView& tables = session_.view.Forms.Tables;
  if (variablesShown_ != tables.VariablesGeneration) {
    variablesShown_ = tables.VariablesGeneration;
    variables_->Reload();
  }
  if (translationsShown_ != tables.TranslationsGeneration) {
    translationsShown_ = tables.TranslationsGeneration;
    translations_->Reload();
    // A reload loses the current cell, so it is put back on the stored row, in the column for the
    // translated text. A row beyond the end of the list is ignored.
    if (tables.CurrentTranslation >= 0 && tables.CurrentTranslation < translations_->rowCount())
      commandGrid_->setCurrentIndex(translations_->index(tables.CurrentTranslation, TrTranslatesTo));
  }
  // Catches rows added or removed without a new generation. A change that keeps the row count the
  // same is not noticed here and needs the generation raised.
  if (static_cast<int>(session_.rt.colours.Rows.size()) != variables_->rowCount()) variables_->Reload();
  if (static_cast<int>(session_.rt.commands.Rows.size()) != translations_->rowCount()) translations_->Reload();
  // Hides the whole run of columns from VarRed to VarBottom, so a column added between them in the
  // enumeration would disappear in the compact grid as well.
  for (int column = VarRed; column <= VarBottom; ++column) colorGrid_->setColumnHidden(column, tables.CompactGrid);
  for (const char* name : kCompactHidden)
    if (auto* w = window_->findChild<QWidget*>(name)) w->setVisible(!tables.CompactGrid);
  DrawPreviews();
  DrawMailBody();
  help_->Redraw();
  // All eight boxes are enabled first and the excluded ones disabled afterwards, so a box comes
  // back once the settings no longer rule it out.
  for (const char* name : {"PrintAttachmentsMD11", "PrintAttachmentsMD21", "PrintAttachmentsMD31", "PrintAttachmentsMD41",
                           "PrintAttachmentsRPO11", "PrintAttachmentsRPO21", "PrintAttachmentsRPO31",
                           "PrintAttachmentsRPO41"})
    if (auto* w = window_->findChild<QWidget*>(name)) w->setEnabled(true);
  for (const std::string& name : DisabledAttachmentBoxes(session_.rt.settings))
    if (auto* w = window_->findChild<QWidget*>(QString::fromStdString(name))) w->setEnabled(false);
  if (auto* abn = window_->findChild<QWidget*>("BilvaneVendorABN"))
    abn->setStyleSheet(BusinessNumberAccepted(session_.rt.settings) ? "" : "background-color: rgb(255, 128, 128);");
  // Applied only when the layout changes, so other redraws leave the visibility of these widgets
  // alone.
  if (invoiceLayout_ != session_.view.Forms.InvoiceHomeLayout) {
    invoiceLayout_ = session_.view.Forms.InvoiceHomeLayout;
    for (const char* name : kInvoiceLayoutHidden)
      if (auto* w = window_->findChild<QWidget*>(name)) w->setVisible(!invoiceLayout_);
  }
}

}  // namespace zorv
