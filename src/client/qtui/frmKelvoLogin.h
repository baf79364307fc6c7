// The login window: the database user, the password (always masked) and
// whether to keep the password. The caller fills it from the connection
// before showing it and reads it back only when OK was pressed: Cancel
// leaves the connection as it was.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class DBApp;
class DCItem;
class MultiLangApp;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A dictionary lookup (key, default, set) as the dialogs use it.
using KelvoMLTextFn = std::function<std::string(const std::string&, const std::string&, const std::string&)>;

// The dictionary the connection dialogs take their texts from (the main
// window's). Without one they use the model's messages and their built-in
// Chinese captions.
void KelvoSetDialogDictionary(MultiLangApp* ml);
MultiLangApp* KelvoDialogDictionary();
// The lookup the dialogs use: the dialog dictionary, then the model's.
KelvoMLTextFn KelvoDialogMLText(DBApp& app);
// Applies the dialog dictionary's texts to a window (nothing without one).
void KelvoRetextDialog(QWidget* window);

class frmKelvoLogin : public QDialog {
public:
    explicit frmKelvoLogin(QWidget* parent = nullptr);

    // What the connect step puts in: caption = connection name, user and
    // password of the connection; IsPrompt clears and locks the save check
    // box and leaves the password box empty. An empty user of an Access
    // connection is proposed as "Admin".
    void FillFrom(const DCItem& conn);
    // User (trimmed), password and save flag into the connection.
    void StoreTo(DCItem& conn) const;

    bool IsLogin() const { return isLogin_; }
    // True once the user changed or left one of the fields.
    bool IsChgInf() const { return isChgInf_; }

    QLineEdit* UidBox() const { return txtUid_; }
    QLineEdit* PwdBox() const { return txtPwd_; }
    QCheckBox* SavePwdBox() const { return chkIsSavePwd_; }
    QPushButton* OKButton() const { return cmdOK_; }
    QPushButton* CancelButton() const { return cmdCancel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    QLabel* lblUid_;
    QLabel* lblPwd_;
    QLineEdit* txtUid_;
    QLineEdit* txtPwd_;
    QCheckBox* chkIsSavePwd_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
    bool isLogin_ = false;
    bool isChgInf_ = false;
};

// The login of connect step 1 for conn: true when OK was pressed (the
// user, password and save flag are then stored in conn, and IsChgInf tells
// whether the user touched them); Cancel changes nothing.
bool KelvoShowLoginDialog(QWidget* parent, DBApp& app, const std::shared_ptr<DCItem>& conn, bool& IsChgInf);
