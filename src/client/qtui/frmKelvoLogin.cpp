/*
 * Builds the login dialog for a database connection, along with the shared helpers that give the
 * connection dialogs their texts. KelvoSetDialogDictionary sets a file-wide dictionary pointer,
 * which KelvoDialogMLText and KelvoRetextDialog then read. KelvoShowLoginDialog runs one login in
 * order: retext, FillFrom copies the connection into the fields, exec shows the dialog, and
 * StoreTo writes the fields back only when OK set isLogin_. Edits, check box clicks and focus
 * leaving a field raise isChgInf_, and FillFrom clears it.
 */
#include "frmKelvoLogin.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "DBApp.h"
#include "DCItem.h"
#include "KelvoDialogs.h"
#include "QtControls.h"
#include "QtMLForm.h"
#include "ZoMLang.h"
#include "dialect/KelvoDialect.h"
#include "paxText.h"

using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {
// Null until set; every lookup then falls back to its own default.
MultiLangApp* g_dictionary = nullptr;
}

void KelvoSetDialogDictionary(MultiLangApp* ml) { g_dictionary = ml; }
MultiLangApp* KelvoDialogDictionary() { return g_dictionary; }

KelvoMLTextFn KelvoDialogMLText(DBApp& app) {
    // The lambda captures app by reference, so the returned function must not be called after app
    // is destroyed. A dictionary text under (set, key) wins; otherwise app.GetMLText supplies it,
    // with def as its default.
    return [&app](const std::string& key, const std::string& def, const std::string& set) {
        if (g_dictionary)
            if (auto t = g_dictionary->FindText(set, key)) return *t;
        return app.GetMLText(key, def, set);
    };
}

void KelvoRetextDialog(QWidget* window) {
    if (!g_dictionary || !window) return;
    // Binding goes by the window's object name, so the window must have its objectName set before
    // this call, as each dialog constructor here does first.
    g_dictionary->BindForm(FromQ(window->objectName()));
    QtMLForm form(window);
    g_dictionary->RefreshBindForm(form, false);
}

frmKelvoLogin::frmKelvoLogin(QWidget* parent) : QDialog(parent) {
    setObjectName("frmKelvoLogin");
    setWindowTitle(QString::fromUtf8("Kelvo登录"));
    lblUid_ = new QLabel(QString::fromUtf8("用户名:"), this);
    lblUid_->setObjectName("lblUid");
    lblPwd_ = new QLabel(QString::fromUtf8("密码:"), this);
    lblPwd_->setObjectName("lblPwd");
    txtUid_ = new QLineEdit(this);
    txtUid_->setObjectName("txtUid");
    txtPwd_ = new QLineEdit(this);
    txtPwd_->setObjectName("txtPwd");
    // Masked, and kept out of the clipboard and of drag and drop.
    txtPwd_->setEchoMode(QLineEdit::Password);
    chkIsSavePwd_ = new QCheckBox(QString::fromUtf8("保存密码"), this);
    chkIsSavePwd_->setObjectName("chkIsSavePwd");
    cmdOK_ = new QPushButton(QString::fromUtf8("确定"), this);
    cmdOK_->setObjectName("cmdOK");
    // OK is the default button, so Enter in either field logs in; Cancel does not take that role
    // even when it has focus.
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(QString::fromUtf8("取消"), this);
    cmdCancel_->setObjectName("cmdCancel");
    cmdCancel_->setAutoDefault(false);
    lblUid_->setBuddy(txtUid_);
    lblPwd_->setBuddy(txtPwd_);

    auto* grid = new QGridLayout;
    grid->addWidget(lblUid_, 0, 0);
    grid->addWidget(txtUid_, 0, 1);
    grid->addWidget(lblPwd_, 1, 0);
    grid->addWidget(txtPwd_, 1, 1);
    grid->addWidget(chkIsSavePwd_, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(300);

    // The filter watches focus on the three inputs: leaving one counts as a change, and entering
    // an edit selects its text.
    for (QWidget* w : {static_cast<QWidget*>(txtUid_), static_cast<QWidget*>(txtPwd_),
                       static_cast<QWidget*>(chkIsSavePwd_)})
        w->installEventFilter(this);
    connect(txtUid_, &QLineEdit::textEdited, this, [this] { isChgInf_ = true; });
    connect(txtPwd_, &QLineEdit::textEdited, this, [this] { isChgInf_ = true; });
    connect(chkIsSavePwd_, &QCheckBox::clicked, this, [this] { isChgInf_ = true; });
    // isLogin_ is set before accept(), so it is already true when exec() returns.
    connect(cmdOK_, &QPushButton::clicked, this, [this] {
        isLogin_ = true;
        accept();
    });
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Escape and the title bar's close also end in rejected, so every exit other than OK leaves
    // isLogin_ false.
    connect(this, &QDialog::rejected, this, [this] { isLogin_ = false; });
}

void frmKelvoLogin::FillFrom(const DCItem& conn) {
    setWindowTitle(ToQ(conn.DBConnName));
    txtUid_->setText(ToQ(conn.Uid));
    // A prompted connection never offers a stored password: the box starts empty and the save
    // option is off and locked.
    if (conn.IsPrompt) {
        chkIsSavePwd_->setChecked(false);
        chkIsSavePwd_->setEnabled(false);
        txtPwd_->clear();
    } else {
        chkIsSavePwd_->setChecked(conn.IsSavePwd);
        chkIsSavePwd_->setEnabled(true);
        txtPwd_->setText(ToQ(conn.Pwd));
    }
    // The dialect's default user is proposed only when the connection had no user and the dialect
    // gives a non-empty name.
    if (const char* user = kelvo::DialectOf(conn.DBSType()).DefaultLoginUser(); txtUid_->text().isEmpty() && *user)
        txtUid_->setText(user);
    // Filling the fields from code is not a user change, and both flags start over on each fill.
    isChgInf_ = false;
    isLogin_ = false;
}

void frmKelvoLogin::StoreTo(DCItem& conn) const {
    conn.IsSavePwd = chkIsSavePwd_->isChecked();
    // Only the user name is trimmed; the password is stored exactly as typed.
    conn.Uid = pax::Trim(FromQ(txtUid_->text()));
    conn.Pwd = FromQ(txtPwd_->text());
}

void frmKelvoLogin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Focus goes to the first field that needs input: the user box when it is empty, else the
    // password box.
    QLineEdit* first = txtUid_->text().isEmpty() ? txtUid_ : txtPwd_;
    first->setFocus(Qt::OtherFocusReason);
    first->selectAll();
}

bool frmKelvoLogin::eventFilter(QObject* watched, QEvent* event) {
    // Focus-out raises the flag even when nothing was typed. The select-all on focus-in is queued
    // with a zero timer so it runs after the edit's own focus and click handling, which would
    // otherwise place the cursor and drop the selection.
    if (event->type() == QEvent::FocusOut) {
        isChgInf_ = true;
    } else if (event->type() == QEvent::FocusIn) {
        // The whole text is selected, so typing replaces it.
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

bool KelvoShowLoginDialog(QWidget* parent, DBApp& app, const std::shared_ptr<DCItem>& conn, bool& IsChgInf) {
    (void)app;
    // The out flag is cleared first so it reads false on every failing path.
    IsChgInf = false;
    if (!conn) return false;
    frmKelvoLogin dlg(parent);
    KelvoRetextDialog(&dlg);
    dlg.FillFrom(*conn);
    dlg.exec();
    // A cancelled login returns before StoreTo, so conn keeps its previous user, password and save
    // flag.
    if (!dlg.IsLogin()) return false;
    dlg.StoreTo(*conn);
    IsChgInf = dlg.IsChgInf();
    return true;
}

// For callers that do not need the change flag.
bool KelvoShowLoginDialog(QWidget* parent, DBApp& app, const std::shared_ptr<DCItem>& conn) {
    bool changed = false;
    return KelvoShowLoginDialog(parent, app, conn, changed);
}
