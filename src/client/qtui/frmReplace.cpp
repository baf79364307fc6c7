/*
 * Runs find, replace and replace-all over one ZoRichTextBox from a modeless window. Each action
 * builds a TextFinder from the current fields through Finder, wraps the editor in a BoxTarget so
 * the finder can read the text and selection and replace it, and reports the outcome in a message
 * box. The editor is held by a QPointer, so actions do nothing once it is gone, and Bind can point
 * the window at another editor. On each show or activation, Activate copies the editor's selection
 * into the search field unless it is the selection Reveal recorded.
 */
#include "frmReplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "KelvoMsgBox.h"
#include "QtControls.h"
#include "ZoMLang.h"
#include "frmKelvoLogin.h"

using kelvo::qt::FromQ;
using kelvo::qt::ToQ;
namespace text = kelvo::text;

namespace {

// Converts the finder's UTF-16 text into the UTF-8 std::string that the editor's ReplaceSelection
// takes.
std::string U8(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

// The editor as the finder sees it. A locked editor refuses replacements.
class BoxTarget final : public text::FindTarget {
public:
    explicit BoxTarget(ZoRichTextBox& box) : box_(box) {}
    std::u16string Text() const override { return box_.Text16(); }
    int SelStart() const override { return box_.SelStart(); }
    int SelLength() const override { return box_.SelLength(); }
    void Select(int start, int length) override { box_.Select(start, length); }
    bool ReplaceSelection(const std::u16string& with) override {
        // Returning false tells the finder the replacement did not happen.
        if (box_.Locked()) return false;
        box_.ReplaceSelection(U8(with), false);
        return true;
    }

private:
    ZoRichTextBox& box_;
};

int QtFind(const std::u16string& text, const std::u16string& what, int from, bool matchCase) {
    // An empty pattern finds nothing here, rather than matching at every position.
    if (what.empty()) return -1;
    const QStringView t(text.data(), static_cast<qsizetype>(text.size()));
    const QStringView w(what.data(), static_cast<qsizetype>(what.size()));
    // from and the result are UTF-16 code-unit offsets; -1 means no match, as QStringView::indexOf
    // returns it.
    return static_cast<int>(t.indexOf(w, from, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive));
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(name);
    // With auto-default off, Enter goes to the default button (find next) and not to whichever
    // button has focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

frmReplace::frmReplace(ZoRichTextBox* box, QWidget* parent) : QDialog(parent), box_(box) {
    setObjectName("frmReplace");
    // Modeless, so the editor stays usable while this window is open.
    setModal(false);
    MsgBox = [this](const std::string& p, int b, const std::string& t) { return KelvoMsgBox(this, p, b, t); };
    MLText = [](const std::string& key, const std::string& def, const std::string& set) {
        if (MultiLangApp* ml = KelvoDialogDictionary())
            if (auto t = ml->FindText(set, key)) return *t;
        return def;
    };

    lblFind_ = new QLabel(QString::fromUtf8("查找内容:"), this);
    lblFind_->setObjectName("lblFind");
    txtFind_ = new QLineEdit(this);
    txtFind_->setObjectName("txtFind");
    txtFind_->setMinimumWidth(220);
    lblReplace_ = new QLabel(QString::fromUtf8("替换为:"), this);
    lblReplace_->setObjectName("lblReplace");
    txtReplace_ = new QLineEdit(this);
    txtReplace_->setObjectName("txtReplace");
    lblDirection_ = new QLabel(QString::fromUtf8("方向:"), this);
    lblDirection_->setObjectName("lblDirection");
    cboDirection_ = new QComboBox(this);
    cboDirection_->setObjectName("cboDirection");
    chkMatchCase_ = new QCheckBox(QString::fromUtf8("区分大小写(&C)"), this);
    chkMatchCase_->setObjectName("chkMatchCase");
    cmdFindNext_ = Button("cmdFindNext", "查找下一个(&F)", this);
    cmdFindNext_->setDefault(true);
    cmdReplace_ = Button("cmdReplace", "替换(&R)", this);
    cmdReplaceAll_ = Button("cmdReplaceAll", "全部替换(&A)", this);
    cmdCancel_ = Button("cmdCancel", "取消", this);
    lblFind_->setBuddy(txtFind_);
    lblReplace_->setBuddy(txtReplace_);
    lblDirection_->setBuddy(cboDirection_);

    // Fields on the left, buttons on the right, each column stacked with a
    // small even gap.
    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(7);
    fields->addWidget(lblFind_, 0, 0);
    fields->addWidget(txtFind_, 0, 1);
    fields->addWidget(lblReplace_, 1, 0);
    fields->addWidget(txtReplace_, 1, 1);
    fields->addWidget(lblDirection_, 2, 0);
    fields->addWidget(cboDirection_, 2, 1, Qt::AlignLeft);
    fields->addWidget(chkMatchCase_, 3, 0, 1, 2);
    fields->setRowStretch(4, 1);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(7);
    buttons->addWidget(cmdFindNext_);
    buttons->addWidget(cmdReplace_);
    buttons->addWidget(cmdReplaceAll_);
    buttons->addWidget(cmdCancel_);
    buttons->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->addLayout(fields, 0, 0);
    layout->addLayout(buttons, 0, 1);
    layout->setColumnStretch(0, 1);

    connect(cmdFindNext_, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(cmdReplace_, &QPushButton::clicked, this, [this] { Replace(); });
    connect(cmdReplaceAll_, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    // Nothing to look for: "全部替换" stays off (it would find the empty
    // text everywhere).
    auto searchable = [this] { cmdReplaceAll_->setEnabled(!txtFind_->text().isEmpty()); };
    connect(txtFind_, &QLineEdit::textChanged, this, searchable);
    // Run once so the button starts disabled while the field is empty.
    searchable();
    // Cancel only hides: the window, its fields and its bound editor remain for the next show.
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { hide(); });

    KelvoRetextDialog(this);
    // Retext runs after the dictionary pass because it rebuilds the direction items from MLText.
    Retext();
    cboDirection_->setCurrentIndex(1);
    SetIsReplace(false);
}

void frmReplace::Bind(ZoRichTextBox* box) {
    box_ = box;
    // Forgetting the recorded selection lets the next activation take the new editor's selection
    // as the search text.
    ownSelStart_ = ownSelLength_ = -1;
}

void frmReplace::Retext() {
    const int i = cboDirection_->currentIndex();
    cboDirection_->clear();
    cboDirection_->addItem(ToQ(MLText("_Down", "向下", "Main")));
    cboDirection_->addItem(ToQ(MLText("_All", "全部", "Main")));
    // The chosen item survives the rebuild; on the first call the list is empty (index -1), so the
    // second item is chosen.
    cboDirection_->setCurrentIndex(i < 0 ? 1 : i);
}

void frmReplace::SetIsReplace(bool on) {
    isReplace_ = on;
    setWindowTitle(ToQ(on ? MLText("_Replace", "替换", "Main") : MLText("_Find", "查找", "Main")));
    lblReplace_->setVisible(on);
    txtReplace_->setVisible(on);
    cmdReplaceAll_->setVisible(on);
    // The window resizes to fit the rows left after the replacement row and button are shown or
    // hidden.
    adjustSize();
}

std::string frmReplace::SearchText() const { return FromQ(txtFind_->text()); }

void frmReplace::SetSearchText(const std::string& t) { txtFind_->setText(ToQ(t)); }

void frmReplace::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Activate();
}

void frmReplace::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) Activate();
}

// The editor's selection becomes the search text (one line of it only:
// the field holds one line).
// A selection this window made itself (a hit, a restored selection) is no
// new search text: coming back from its own message box changes nothing.
void frmReplace::Activate() {
    // Both start and length must match the recorded pair; any other selection, including one the
    // user makes after a hit, counts as new search text.
    if (box_ && !(box_->SelStart() == ownSelStart_ && box_->SelLength() == ownSelLength_)) {
        const std::string sel = box_->SelText();
        if (!sel.empty() && sel.find('\n') == std::string::npos) txtFind_->setText(ToQ(sel));
    }
    // The search field always ends up focused with its text selected, even when no selection was
    // taken.
    txtFind_->selectAll();
    txtFind_->setFocus(Qt::OtherFocusReason);
}

void frmReplace::reject() { hide(); }

text::TextFinder frmReplace::Finder() const {
    text::TextFinder f;
    // The finder is rebuilt from the fields on every action, so any change to them applies at
    // once.
    f.What = txtFind_->text().toStdU16String();
    f.With = txtReplace_->text().toStdU16String();
    f.MatchCase = chkMatchCase_->isChecked();
    // Index 0 searches downward only; any other index searches the whole text.
    f.DirectionAll = cboDirection_->currentIndex() != 0;
    f.Find = QtFind;
    return f;
}

void frmReplace::Reveal() {
    if (!box_) return;
    // Recorded so that Activate can tell this selection from one the user makes later.
    ownSelStart_ = box_->SelStart();
    ownSelLength_ = box_->SelLength();
    if (box_->Box()) box_->Box()->ensureCursorVisible();
}

bool frmReplace::FindNext() {
    if (!box_) return false;
    text::TextFinder f = Finder();
    BoxTarget target(*box_);
    const auto r = f.FindNext(target);
    // Any result other than Found or NotFound returns false with no message.
    if (r == text::TextFinder::Result::Found) {
        Reveal();
        return true;
    }
    if (r == text::TextFinder::Result::NotFound) {
        // Reveal runs before the message box, so the reactivation when the box closes finds this
        // window's own selection.
        Reveal();
        MsgBox(MLText("_FindTextNotFind", "未找到查找的文本", "Main"), 48, FromQ(windowTitle()));
    }
    return false;
}

void frmReplace::Replace() {
    // In the find layout, the first click only switches to the replace layout and focuses the
    // replacement field; the next click replaces.
    if (!isReplace_) {
        SetIsReplace(true);
        txtReplace_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!box_) return;
    text::TextFinder f = Finder();
    BoxTarget target(*box_);
    const auto r = f.Replace(target);
    if (r == text::TextFinder::Result::Found)
        Reveal();
    else if (r == text::TextFinder::Result::NotFound) {
        Reveal();
        MsgBox(MLText("_FindTextNotFind", "未找到查找的文本", "Main"), 48, FromQ(windowTitle()));
    }
}

int frmReplace::ReplaceAll() {
    // An empty search text returns 0 and shows no message box.
    if (!box_ || txtFind_->text().isEmpty()) return 0;
    text::TextFinder f = Finder();
    BoxTarget target(*box_);
    // One undo step takes the whole replacement back.
    const bool guarded = box_->Guarded();
    // The previous guard state is put back afterwards rather than cleared, so a guard that a
    // caller already holds stays on.
    box_->Guard(true);
    const int count = f.ReplaceAll(target);
    box_->Guard(guarded);
    // Record runs once, after the guard state is restored.
    box_->Record();
    Reveal();
    // With a count of 3 the message reads "3 处被替换"; the box also appears when the count is 0.
    MsgBox(std::to_string(count) + " " + MLText("_ReplaceTextCnt", "处被替换", "Main"), 64, FromQ(windowTitle()));
    return count;
}
