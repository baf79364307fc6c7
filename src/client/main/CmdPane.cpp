/*
 * Builds the command pane's widgets and manages a tab bar whose tabs are found by a key stored in
 * each tab's data, not by index. Each key lookup scans the tabs in order and acts on the first
 * match. Changes made in code are wrapped in GuardTabs(true) and GuardTabs(false). The editor's
 * font comes from the user settings, and its text is passed out through ToCrLf.
 */
#include "CmdPane.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cstdlib>

#include "BrowserSettings.h"
#include "QtControls.h"
#include "SqlEditorAssist.h"
#include "UiControls.h"
#include "ZoRichTextBox.h"
#include "paxText.h"

using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

// Converts every line end to LF before expanding to CR LF, so an existing CR LF is not doubled:
// "a\r\nb", U+2029, "c" becomes "a\nb\nc", then "a\r\nb\r\nc".
std::string ToCrLf(const QString& s) {
    QString t = s;
    // A selection separates its paragraphs with U+2029.
    t.replace(QChar(0x2029), QLatin1Char('\n'));
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return pax::ReplaceAll(FromQ(t), "\n", "\r\n");
}

}  // namespace

CmdPane::CmdPane(QWidget* parent) {
    cmdFrame_ = new QWidget(parent);
    auto* cmdLay = new QVBoxLayout(cmdFrame_);
    cmdLay->setContentsMargins(0, 0, 0, 0);
    cmdLay->setSpacing(0);
    tsCmd_ = new QTabBar(cmdFrame_);
    tsCmd_->setObjectName("tsCmd");
    tsCmd_->setDrawBase(true);
    tsCmd_->setExpanding(false);
    rtbCmd_ = new QTextEdit(cmdFrame_);
    rtbCmd_->setObjectName("rtbCmd");
    rtbCmd_->setAcceptRichText(false);
    rtbCmd_->setLineWrapMode(QTextEdit::NoWrap);
    rich_ = new ZoRichTextBox(rtbCmd_, rtbCmd_);
    assist_ = new SqlEditorAssist(rtbCmd_);
    cmdLay->addWidget(tsCmd_);
    // Stretch 1 gives the editor all the spare height, so the tab bar keeps its own height.
    cmdLay->addWidget(rtbCmd_, 1);
    cmdFrame_->hide();

    // The list is parented to the frame but kept out of its layout, so the pane never shows it.
    // QToolBar::addWidget in the command bar later reparents it.
    cboCmdDB_ = new QComboBox(cmdFrame_);
    cboCmdDB_->setObjectName("cboCmdDB");
    cboCmdDB_->setToolTip(QStringLiteral("当前数据库"));
    cboCmdDB_->setMinimumContentsLength(18);
    // Sized to fit 18 characters plus an icon, whatever the longest entry is.
    cboCmdDB_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

bool CmdPane::AddTab(const std::string& key, const std::string& caption, const std::string& toolTip) {
    // A duplicate key is rejected before anything changes, so keys stay unique among the tabs.
    for (int i = 0; i < tsCmd_->count(); ++i)
        if (FromQ(tsCmd_->tabData(i).toString()) == key) return false;
    // Adding a tab and then selecting it both emit the tab bar's change signals, hence the guard
    // around both.
    GuardTabs(true);
    const int i = tsCmd_->addTab(ToQ(caption));
    tsCmd_->setTabData(i, ToQ(key));
    tsCmd_->setTabToolTip(i, ToQ(toolTip));
    tsCmd_->setCurrentIndex(i);
    GuardTabs(false);
    return true;
}

std::string CmdPane::CurrentKey() const {
    const int i = tsCmd_->currentIndex();
    // currentIndex is -1 when the bar has no tabs.
    return i < 0 ? std::string() : FromQ(tsCmd_->tabData(i).toString());
}

bool CmdPane::SelectTab(const std::string& key) {
    for (int i = 0; i < tsCmd_->count(); ++i)
        if (FromQ(tsCmd_->tabData(i).toString()) == key) {
            GuardTabs(true);
            tsCmd_->setCurrentIndex(i);
            GuardTabs(false);
            return true;
        }
    return false;
}

bool CmdPane::RekeyTab(const std::string& key, const std::string& newKey, const std::string& toolTip) {
    for (int i = 0; i < tsCmd_->count(); ++i)
        if (FromQ(tsCmd_->tabData(i).toString()) == key) {
            GuardTabs(true);
            tsCmd_->setTabData(i, ToQ(newKey));
            // The caption also becomes the new key, whatever caption AddTab was given.
            tsCmd_->setTabText(i, ToQ(newKey));
            tsCmd_->setTabToolTip(i, ToQ(toolTip));
            tsCmd_->setCurrentIndex(i);
            GuardTabs(false);
            return true;
        }
    return false;
}

bool CmdPane::RemoveTab(const std::string& key) {
    for (int i = 0; i < tsCmd_->count(); ++i)
        if (FromQ(tsCmd_->tabData(i).toString()) == key) {
            GuardTabs(true);
            tsCmd_->removeTab(i);
            GuardTabs(false);
            return true;
        }
    return false;
}

void CmdPane::ClearTabs() {
    while (tsCmd_->count() > 0) tsCmd_->removeTab(0);
}

int CmdPane::TabCount() const { return tsCmd_->count(); }

// With no tabs the pane counts as not shown, whatever userHidden_ holds.
bool CmdPane::Shown() const { return tsCmd_->count() > 0 && !userHidden_; }

void CmdPane::ApplyFont(BrowserSettings& settings) {
    QFont f(ToQ(settings.User("TextFontName")));
    // atof yields 0 for an empty or unparsable value, and the size > 0 test below then keeps the
    // font's default size.
    const double size = std::atof(settings.User("TextFontSize").c_str());
    // The stored default names a Windows font.
    if (QFontInfo(f).family().compare(f.family(), Qt::CaseInsensitive) != 0) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setStyleHint(QFont::Monospace);
    }
    if (size > 0) f.setPointSizeF(size);
    f.setBold(settings.UserBool("TextFontBold"));
    f.setItalic(settings.UserBool("TextFontItalic"));
    f.setStrikeOut(settings.UserBool("TextFontStrikethru"));
    f.setUnderline(settings.UserBool("TextFontUnderline"));
    rtbCmd_->setFont(f);
}

std::string CmdPane::Text() const { return ToCrLf(rtbCmd_->toPlainText()); }

std::string CmdPane::SelText() const { return ToCrLf(rtbCmd_->textCursor().selectedText()); }

void CmdPane::Undo() { rich_->Undo(); }

// Sets the tab bar's dynamic "tag" property to kSeeMeExit when on and to an empty string when off.
// Calls are not counted, so the first off clears it even inside nested on calls.
void CmdPane::GuardTabs(bool on) { tsCmd_->setProperty("tag", on ? QString(kSeeMeExit) : QString()); }

void CmdPane::GuardEditor(bool on) { rtbCmd_->setProperty("tag", on ? QString(kSeeMeExit) : QString()); }
