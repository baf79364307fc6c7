/*
 * Edits a database object's script in a resizable dialog with a toolbar, SQL highlighting and
 * completion, and saves it through kelvo::script. The opener fills the public fields (IsNew,
 * CurrTVKeyType, oTabItem, oTriItem, Conn) and the optional look, then calls Load. Load copies
 * those fields into target_, prepares the text and fills the editor. A successful save writes the
 * text back and copies target_ back into the public fields. Every close goes through reject and
 * MayClose, which offers to save a changed text.
 */
#include "frmScriptEdit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

#include "DBApp.h"
#include "KelvoIcons.h"
#include "KelvoMsgBox.h"
#include "QtControls.h"
#include "SqlEditorAssist.h"
#include "ZoRichTextBox.h"
#include "frmKelvoLogin.h"
#include "frmReplace.h"

using kelvo::qt::FromQ;
using kelvo::qt::ToQ;
namespace se = kelvo::script;

namespace {

using kelvo::qt::BusyPointer;

constexpr int kYesNoQuestion = 4 + 32;
constexpr int kError = 16;
constexpr int kYes = 6;

// The buttons in their order: key and tool tip.
struct ToolDef {
    const char* key;
    const char* tip;
};
// An entry with an empty key marks a separator; every other key names both the toolbar image and
// the action's entry in buttons_.
constexpr ToolDef kTools[] = {
    {"Save", "保存"},   {"", ""},           {"Cut", "剪切"},  {"Copy", "复制"},
    {"Paste", "粘贴"},  {"Delete", "删除"}, {"", ""},         {"Undo", "撤消"},
    {"Find", "查找"},   {"", ""},           {"UCase", "选定文本转换为大写"},
    {"LCase", "选定文本转换为小写"},        {"FUCase", "选定文本转换为首字母大写"},
};

}  // namespace

frmScriptEdit::frmScriptEdit(QWidget* parent) : QDialog(parent) {
    setObjectName("frmScriptEdit");
    setWindowTitle(QString::fromUtf8("编辑对象内容"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    tbTools_ = new QToolBar(this);
    tbTools_->setObjectName("tbTools");
    tbTools_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolDef& d : kTools) {
        if (!*d.key) {
            tbTools_->addSeparator();
            continue;
        }
        const QIcon icon = kelvo::qt::ToolbarImage(d.key);
        // Without an image, the action shows its key as text.
        QAction* a = icon.isNull() ? tbTools_->addAction(QString::fromUtf8(d.key)) : tbTools_->addAction(icon, QString());
        a->setObjectName(QString("tbTools_") + d.key);
        a->setToolTip(QString::fromUtf8(d.tip));
        // The handlers below look actions up by key with operator[], so each key used there must
        // appear in kTools.
        buttons_[d.key] = a;
    }

    rtbCmd_ = new QTextEdit(this);
    rtbCmd_->setObjectName("rtbCmd");
    rtbCmd_->setLineWrapMode(QTextEdit::NoWrap);
    rtb_ = new ZoRichTextBox(rtbCmd_, this);
    // The assistant works on the bare QTextEdit, beside the ZoRichTextBox wrapper on the same
    // widget.
    assist_ = new SqlEditorAssist(rtbCmd_);

    auto* sb = new QStatusBar(this);
    sb->setObjectName("sbBottom");
    sb->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbTools_);
    layout->addWidget(rtbCmd_, 1);
    layout->addWidget(sb);

    buttons_["Save"]->setEnabled(false);
    connect(rtbCmd_, &QTextEdit::textChanged, this, [this] {
        // Text set while loading_ is true does not enable Save.
        if (!loading_) buttons_["Save"]->setEnabled(true);
    });
    connect(buttons_["Save"], &QAction::triggered, this, [this] { SaveScriptInf(); });
    connect(buttons_["Cut"], &QAction::triggered, rtbCmd_, &QTextEdit::cut);
    connect(buttons_["Copy"], &QAction::triggered, rtbCmd_, &QTextEdit::copy);
    connect(buttons_["Paste"], &QAction::triggered, rtbCmd_, &QTextEdit::paste);
    connect(buttons_["Delete"], &QAction::triggered, this, [this] {
        if (rtbCmd_->isReadOnly()) return;
        QTextCursor c = rtbCmd_->textCursor();
        // With no selection, Delete removes the character after the cursor, like the Delete key; a
        // read-only box is left unchanged.
        if (!c.hasSelection()) c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        rtbCmd_->setTextCursor(c);
    });
    connect(buttons_["Undo"], &QAction::triggered, this, [this] { rtb_->Undo(); });
    connect(buttons_["Find"], &QAction::triggered, this, [this] { Find(); });
    connect(buttons_["UCase"], &QAction::triggered, this, [this] { rtb_->ConvertCase(0); });
    connect(buttons_["LCase"], &QAction::triggered, this, [this] { rtb_->ConvertCase(1); });
    connect(buttons_["FUCase"], &QAction::triggered, this, [this] { rtb_->ConvertCase(2); });
}

frmScriptEdit::~frmScriptEdit() = default;

QAction* frmScriptEdit::Button(const std::string& key) const {
    const auto it = buttons_.find(key);
    // An unknown key gives nullptr.
    return it == buttons_.end() ? nullptr : it->second;
}

std::string frmScriptEdit::T(const std::string& key, const std::string& def) const {
    // Until Load sets mlText_, every text is its default.
    return mlText_ ? mlText_(key, def, "Main") : def;
}

int frmScriptEdit::Box(const std::string& prompt, int flags, const std::string& title) {
    // Uses MsgBox when the opener has set it, otherwise a KelvoMsgBox over this window.
    return MsgBox ? MsgBox(prompt, flags, title) : KelvoMsgBox(this, prompt, flags, title);
}

void frmScriptEdit::SetEditorLook(const QFont& font, const QColor& textColor) {
    font_ = font;
    color_ = textColor;
    // The look is only stored here and applied by Load, so this must be called before Load.
    hasLook_ = true;
}

void frmScriptEdit::Load(const MLTextFn& MLText) {
    mlText_ = MLText;
    // The public fields are copied into target_ here, so they must be set before Load; later
    // changes to them go unseen until the next Load.
    target_.KeyType = CurrTVKeyType;
    target_.IsNew = IsNew;
    target_.Tab = oTabItem;
    target_.Tri = oTriItem;
    // Highlighting for the connection's system; completion from the
    // object's database as far as it has been read.
    assist_->SetDBSType(Conn ? Conn->DBSType() : xpDBSType_Unknow);
    {
        // A trigger's table is its parent, and the database is the table's parent; with neither
        // item, completion gets an empty catalogue.
        std::shared_ptr<TabItem> tab = oTabItem ? oTabItem : oTriItem ? oTriItem->Parent() : nullptr;
        std::shared_ptr<DBItem> db = tab ? tab->Parent() : nullptr;
        // The lambda holds the database pointer and builds a fresh catalogue on each call rather
        // than once here.
        assist_->Catalogue = [db] { return db ? kelvo::sqledit::CatalogueOf(*db) : kelvo::sqledit::CompletionCatalogue{}; };
    }
    const se::TextFn Tm = [this](const std::string& k, const std::string& d) { return T(k, d); };

    std::string text;
    {
        BusyPointer busy;
        text = se::PrepareScript(target_);
    }
    const std::string caption = se::ScriptCaption(target_, Tm);
    if (!caption.empty()) setWindowTitle(ToQ(caption));

    // 90 % of the screen, 5 % from its left and top edges.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect s = screen->geometry();
        // A 1920×1080 screen at (0,0) gives a 1728×972 window at (96,54); the full screen geometry
        // is used, not the available area.
        setGeometry(s.x() + s.width() * 5 / 100, s.y() + s.height() * 5 / 100, s.width() * 90 / 100,
                    s.height() * 90 / 100);
    }

    // loading_ stops the textChanged handler from enabling Save while the look and text are set;
    // Save is disabled again afterwards.
    loading_ = true;
    if (hasLook_) {
        rtbCmd_->setFont(font_);
        QPalette p = rtbCmd_->palette();
        p.setColor(QPalette::Text, color_);
        rtbCmd_->setPalette(p);
    }
    rtb_->LoadText(text);
    QTextCursor c = rtbCmd_->textCursor();
    // The cursor starts at the top of the loaded text.
    c.movePosition(QTextCursor::Start);
    rtbCmd_->setTextCursor(c);
    loading_ = false;
    buttons_["Save"]->setEnabled(false);
    rtbCmd_->setFocus(Qt::OtherFocusReason);
}

// Decided by kelvo::script from target_ and the editor's current text.
bool frmScriptEdit::IsChanged() const { return se::IsTextChanged(target_, rtb_->Text()); }

bool frmScriptEdit::SaveScriptInf() {
    // Status and message are reset, so a successful save leaves 0 and "OK".
    optStatus_ = 0;
    optString_ = "OK";
    int32_t st = 0;
    std::string error;
    {
        BusyPointer busy;
        if (!Conn) {
            // Without a connection nothing is saved: the status is 91 with a fixed message, shown
            // in the error box below.
            st = 91;
            error = "Object variable or With block variable not set";
        } else {
            try {
                const se::TextFn Tm = [this](const std::string& k, const std::string& d) { return T(k, d); };
                // The editor's LF text is converted to CRLF before saving; any std::exception from
                // the save becomes status -1 with its message.
                st = se::SaveScript(*Conn, target_, se::ToCrLf(rtb_->Text()), error, Tm);
            } catch (const std::exception& e) {
                st = -1;
                error = e.what();
            }
        }
    }
    if (st == 0) {
        saved_ = true;
        // target_ is copied back into the public fields, so the opener sees whatever state the
        // save left there.
        IsNew = target_.IsNew;
        oTabItem = target_.Tab;
        oTriItem = target_.Tri;
        buttons_["Save"]->setEnabled(false);
        return true;
    }
    optStatus_ = st;
    optString_ = error;
    // Every failing status, including 91 and -1, shows its message in an error box.
    Box(optString_, kError, FromQ(windowTitle()));
    return false;
}

bool frmScriptEdit::MayClose() {
    if (!IsChanged()) return true;
    // Any answer other than Yes closes without saving.
    if (Box(T("_ModiAndIsSave", "内容已变动,是否保存?"), kYesNoQuestion, FromQ(windowTitle())) != kYes) return true;
    // Yes closes only when the save succeeds; a failed save keeps the window open.
    return SaveScriptInf();
}

void frmScriptEdit::reject() {
    // Escape, the title bar's close and any other reject all pass through MayClose.
    if (!MayClose()) return;
    QDialog::reject();
}

void frmScriptEdit::closeEvent(QCloseEvent* e) {
    // The title bar's close runs reject(), which asks; ignore the event so
    // that a window kept open stays.
    e->ignore();
    reject();
}

void frmScriptEdit::Find() {
    // Each use opens a new modal find window over this editor; its replace button can still switch
    // it to the replace layout.
    frmReplace f(rtb_, this);
    KelvoRetextDialog(&f);
    f.SetIsReplace(false);
    f.exec();
}

bool KelvoShowScriptEdit(QWidget* parent, DBApp& app, const std::shared_ptr<DCItem>& conn,
                         const se::ScriptTarget& target, const QFont* font, const QColor* textColor) {
    frmScriptEdit dlg(parent);
    KelvoRetextDialog(&dlg);
    dlg.IsNew = target.IsNew;
    dlg.CurrTVKeyType = target.KeyType;
    dlg.oTabItem = target.Tab;
    dlg.oTriItem = target.Tri;
    dlg.Conn = conn;
    // The look is applied only when both a font and a colour are given.
    if (font && textColor) dlg.SetEditorLook(*font, *textColor);
    // When the application has a listener, message boxes go through app.RaiseMsgBox, with app
    // captured by reference for the dialog's lifetime.
    if (app.Listener())
        dlg.MsgBox = [&app](const std::string& prompt, int flags, const std::string& title) {
            return static_cast<int>(app.RaiseMsgBox(prompt, flags, title));
        };
    dlg.Load(KelvoDialogMLText(app));
    dlg.exec();
    // Reports the flag that SaveScriptInf sets after a successful save.
    return dlg.Saved();
}
