/*
 * Builds the result area: a tab bar whose tabs carry the keys "Grid" and "Message", the grid with
 * its two floating cell editors, and a read-only message pane. Only one view is shown at a time,
 * chosen by ShowView from the current tab's key. Messages pass through TrimMessages, then
 * MessagePieces, then AppendPiece, which colours each piece from the settings. BindGrid must run
 * before the grid wrapper is used, because it creates the editor adapters and routes the wrapper's
 * events to the On* callbacks.
 */
#include "ResultPane.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include "BrowserSettings.h"
#include "QtControls.h"
#include "QtMfgGrid.h"
#include "paxEventLoop.h"
#include "paxText.h"

using namespace kelvo::frame;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

ResultPane::ResultPane(QWidget* parent, BrowserSettings& settings) : settings_(settings) {
    rightFrame_ = new QWidget(parent);
    auto* rightLay = new QVBoxLayout(rightFrame_);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->setSpacing(0);
    tsRight_ = new QTabBar(rightFrame_);
    tsRight_->setObjectName("tsRight");
    tsRight_->setExpanding(false);
    tsRight_->setDrawBase(true);
    // The label is display text only; TabKey and SelectTab go by the key stored as tab data.
    const int grid = tsRight_->addTab(QStringLiteral("网格"));
    tsRight_->setTabData(grid, QStringLiteral("Grid"));
    tsRight_->setTabToolTip(grid, QStringLiteral("显示从数据库返回的结果"));
    const int msg = tsRight_->addTab(QStringLiteral("消息"));
    tsRight_->setTabData(msg, QStringLiteral("Message"));
    tsRight_->setTabToolTip(msg, QStringLiteral("显示运行过程中消息"));
    gridHost_ = new QWidget(rightFrame_);
    auto* gridLay = new QVBoxLayout(gridHost_);
    gridLay->setContentsMargins(0, 0, 0, 0);
    mfgRight_ = new QtMfgGrid(gridHost_);
    mfgRight_->setObjectName("mfgRight");
    gridLay->addWidget(mfgRight_);
    // The cell editors float over the grid; the layout holds the grid only.
    txtCell_ = new QLineEdit(gridHost_);
    txtCell_->setObjectName("txtCell");
    txtCell_->hide();
    cboCell_ = new QComboBox(gridHost_);
    cboCell_->setObjectName("cboCell");
    cboCell_->hide();
    rtbMessage_ = new QTextEdit(rightFrame_);
    rtbMessage_->setObjectName("rtbMessage");
    rtbMessage_->setReadOnly(true);
    rtbMessage_->setUndoRedoEnabled(false);
    rtbMessage_->setLineWrapMode(QTextEdit::NoWrap);
    rtbMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rightLay->addWidget(tsRight_);
    // Both views take the same stretch, and ShowView keeps one of them hidden.
    rightLay->addWidget(gridHost_, 1);
    rightLay->addWidget(rtbMessage_, 1);
    rtbMessage_->hide();

    // Set before the handler is connected, so building the pane raises no OnTabChosen.
    tsRight_->setCurrentIndex(grid);
    tabChosen_ = QObject::connect(tsRight_, &QTabBar::currentChanged, rightFrame_, [this](int) {
        // SelectTab puts kSeeMeExit in the tag around its own change, so only a change made by the
        // user reaches OnTabChosen.
        if (tsRight_->property("tag").toString() == kSeeMeExit) return;
        if (OnTabChosen) OnTabChosen();
    });
}

// The lambda captures this, and the tab bar outlives the pane, so the connection must be dropped
// here.
ResultPane::~ResultPane() { QObject::disconnect(tabChosen_); }

void ResultPane::BindGrid(
    const std::string& logFilePath,
    std::function<std::string(const std::string&, const std::string&, const std::string&)> mlText,
    std::function<bool(const std::string&, const std::string&)> askYesNo) {
    // The adapters must exist before BindControl is given their raw pointers. They are owned here,
    // not by the wrapper.
    txtCellAdapter_ = std::make_unique<QtTextBox>(txtCell_, gridHost_);
    cboCellAdapter_ = std::make_unique<QtComboBox>(cboCell_, gridHost_);
    mfg_.SetLogFilePath(logFilePath);
    mfg_.MLText = std::move(mlText);
    mfg_.AskYesNo = std::move(askYesNo);
    // The marker of the current row (assigned as one character: GCC 12
    // misreads the assignment of a literal here as an overlapping copy).
    mfg_.CurrRowFlag.assign(1, '*');
    mfg_.BindControl(mfgRight_, txtCellAdapter_.get(), cboCellAdapter_.get());
    mfg_.SetEvents(this);
}

// ---- messages ----

QColor ResultPane::PieceColor(MsgColorRole role) const {
    const char* name = role == MsgColorRole::Time   ? "MsgTimeColor"
                       : role == MsgColorRole::OK   ? "MsgOKColor"
                       : role == MsgColorRole::Fail ? "MsgFailColor"
                                                    : "MsgTextColor";
    // For example, navy (0,0,128) has lightness 64, under 150. On a dark base it becomes the same
    // hue at lightness 175. A colour above 215 on a light base drops to 90.
    const MsgColor c = ColorFromSetting(settings_.UserNumber(name));
    if (!c.IsSystem) {
        // A stored colour chosen against a white pane (navy, dark green)
        // keeps its hue but is lightened on a dark pane, and darkened when
        // a very light one meets a light pane, so that it stays readable.
        QColor col(c.R, c.G, c.B);
        const bool darkBase = rtbMessage_->palette().color(QPalette::Base).lightness() < 128;
        if (darkBase && col.lightness() < 150) col = QColor::fromHsl(col.hslHue(), col.hslSaturation(), 175);
        if (!darkBase && col.lightness() > 215) col = QColor::fromHsl(col.hslHue(), col.hslSaturation(), 90);
        return col;
    }
    // The platform's system colours that a stored setting may name, as the
    // pane's palette has them.
    const QPalette& p = rtbMessage_->palette();
    // Any index not listed here falls back to the pane's text colour.
    switch (c.SystemIndex) {
    case 5: return p.color(QPalette::Base);
    case 13: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 15: return p.color(QPalette::Button);
    case 17: return p.color(QPalette::PlaceholderText);
    default: return p.color(QPalette::Text);
    }
}

void ResultPane::AppendPiece(const MsgPiece& piece) {
    QTextCursor c(rtbMessage_->document());
    c.movePosition(QTextCursor::End);
    // A Keep piece continues the format found at the end of the text; every other piece starts
    // from a plain format with only its colour.
    QTextCharFormat f = piece.Role == MsgColorRole::Keep ? c.charFormat() : QTextCharFormat();
    if (piece.Role != MsgColorRole::Keep) f.setForeground(PieceColor(piece.Role));
    QString t = ToQ(piece.Text);
    // CRLF is replaced first, so that it becomes one line break and not two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    c.insertText(t, f);
}

void ResultPane::TrimMessages() {
    const int32_t maxRows = settings_.UserLong("MaxMsgRows");
    QTextDocument* doc = rtbMessage_->document();
    // The line number of the last character (blocks count from 1).
    if (doc->blockCount() - 1 <= maxRows) return;
    const int32_t cut = MessageLinesToCut(FromQ(doc->toPlainText()), maxRows);
    if (cut <= 0) return;
    QTextCursor c(doc);
    c.movePosition(QTextCursor::Start);
    // Selects whole blocks from the start, cut block boundaries far, and removes them.
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, cut);
    c.removeSelectedText();
    pax::DoEvents();
}

void ResultPane::SayMessage(int32_t MsgType, const std::string& MsgText, bool IsCrlf, bool IsTime, bool IsShowMsg) {
    // The trim runs before the new text is added, so the pane can hold the just-added lines beyond
    // the limit until the next message.
    TrimMessages();
    for (const MsgPiece& p : MessagePieces(MsgType, MsgText, IsCrlf, IsTime, pax::ZoNow())) AppendPiece(p);
    rtbMessage_->moveCursor(QTextCursor::End);
    rtbMessage_->ensureCursorVisible();
    // The lines do not wrap: keep their beginnings in view, not the end of
    // the longest one the cursor just passed.
    rtbMessage_->horizontalScrollBar()->setValue(rtbMessage_->horizontalScrollBar()->minimum());
    if (IsShowMsg) {
        if (TabKey() != "Message") SelectTab("Message");
        // Inside this branch IsShowMsg is true, so the log line always reads "SayMessage=True".
        if (settings_.SysBool("IsDebug"))
            pax::ZoOptLogInf(std::string("SayMessage=") + (IsShowMsg ? "True" : "False"),
                             settings_.Sys("DebugFilePath"), true);
        ShowView(true);
    }
}

std::string ResultPane::MessageText() const { return FromQ(rtbMessage_->toPlainText()); }

// ---- views and tabs ----

void ResultPane::ShowView(bool IsSetFocus) {
    // Any key other than "Grid" shows the message pane.
    if (TabKey() == "Grid") {
        rtbMessage_->hide();
        gridHost_->show();
        if (IsSetFocus && mfgRight_->isEnabled()) mfgRight_->setFocus();
    } else {
        gridHost_->hide();
        rtbMessage_->show();
        if (IsSetFocus && !rtbMessage_->isReadOnly()) rtbMessage_->setFocus();
    }
}

std::string ResultPane::TabKey() const { return FromQ(tsRight_->tabData(tsRight_->currentIndex()).toString()); }

// An unknown key leaves the tab unchanged. The tag is cleared again after each change it covers.
void ResultPane::SelectTab(const std::string& key) {
    for (int i = 0; i < tsRight_->count(); ++i)
        if (FromQ(tsRight_->tabData(i).toString()) == key) {
            tsRight_->setProperty("tag", kSeeMeExit);
            tsRight_->setCurrentIndex(i);
            tsRight_->setProperty("tag", QString());
        }
}

void ResultPane::SetInputEnabled(bool on) {
    tsRight_->setEnabled(on);
    mfgRight_->setEnabled(on);
}

void ResultPane::ReSizeGrid() { mfg_.ReSize(); }

// ---- copying ----

std::string ResultPane::CopyArea() const { return mfg_.CopyMfgArea("\t", "\r\n"); }
std::string ResultPane::CopyColNames() const { return mfg_.CopyMfgColName(","); }
std::string ResultPane::CopyColNamesAndData() const { return mfg_.CopyMfgColNameAndData(); }

// The wrapper's copy event puts the selected area on the system clipboard.
void ResultPane::CopyCells() { QApplication::clipboard()->setText(ToQ(CopyArea())); }

// The button, shift state and position are not used; only the callback runs.
void ResultPane::RighClick(int16_t, int16_t, float, float) {
    if (OnGridRightClick) OnGridRightClick();
}
