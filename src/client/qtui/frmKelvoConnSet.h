// The connection settings window, for a new definition or the properties
// of an existing one: gateway URL (completed from the URLs used before),
// driver (guessed from the URL for a new one), the driver's parameters in
// a two-column grid, remark and prompt; behind "Options" the time-outs,
// page size, flags, handshake and proxy. The decisions are in ConnSetLogic;
// this window shows them and hands the result to the model.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConnSetLogic.h"
#include "frmKelvoLogin.h"

class DBApp;
class DCItem;
class IETextItem;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QtListBox;
class QtTextBox;

class frmKelvoConnSet : public QDialog {
public:
    frmKelvoConnSet(DBApp& app, KelvoMLTextFn mlText, QWidget* parent = nullptr);
    ~frmKelvoConnSet() override;

    // in
    bool IsAddNew = true;
    std::string GroupName;
    // out
    bool IsOptOK = false;
    std::string DBConnName;
    // The driver whose parameters the grid shows.
    const std::string& CurrDriver() const { return currDriver_; }

    // Fills the window: a new definition in GroupName, or the properties of
    // conn (IsAddNew false).
    void Activate(const std::shared_ptr<DCItem>& conn);

    // Message boxes (prompt, buttons and icon as 0 OK, 4 Yes/No, +16 error,
    // +48 warning, +256 second button default; title); 6 for Yes. Replaced
    // by tests.
    std::function<int(const std::string&, int, const std::string&)> MsgBox;

    // The OK button's work (also reachable by tests).
    void DoOK();
    // Runs the check of a field as leaving it does; false when it failed
    // (the message was shown and the focus stays in the field).
    bool CheckField(QLineEdit* box);
    // Expands the window (the "Options" button).
    void ShowOptions();

    // The fields, for the tests.
    QLineEdit* NameBox() const { return txtDBConnName_; }
    QLineEdit* UrlBox() const { return txtConnUrl_; }
    QListWidget* UsedUrlList() const { return lstUsedUrls_; }
    QComboBox* DriverList() const { return cboDriver_; }
    QTableWidget* Grid() const { return mfgMain_; }
    QLineEdit* CmdTimeoutBox() const { return txtCmdTimeout_; }
    QLineEdit* ConnTimeoutBox() const { return txtConnTimeout_; }
    QLineEdit* RowsPerCommBox() const { return txtRowsPerComm_; }
    QLineEdit* HandKeyBox() const { return txtHandKey_; }
    QLineEdit* CAFileBox() const { return txtCAFile_; }
    QLineEdit* ProxyPortBox() const { return txtProxyPort_; }
    QCheckBox* ShowOtherDBBox() const { return chkIsShowOtherDB_; }
    QPushButton* OKButton() const { return cmdOK_; }
    QPushButton* CancelButton() const { return cmdCancel_; }

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::string T(const char* key, const char* def) const;
    void Build();
    void FillDrivers();
    void FillGrid(const std::string& ConnStr);
    void DriverChanged();
    void GuessDriver();
    void ApplyISqlPlusRule();
    void ApplyDriverRules();
    void ApplyProxyRule(bool focus);
    void SetCollapsed();
    void EnableOKIfUrl();
    bool NameCheck();
    std::vector<kelvo::connset::ParaRow> GridValues() const;
    kelvo::connset::ConnSetValues Values() const;
    void LeaveField(QLineEdit* box);
    QString LabelOf(QLineEdit* box) const;

    DBApp& app_;
    KelvoMLTextFn ml_;
    std::shared_ptr<DCItem> conn_;
    std::string currDriver_;
    std::string urlBeforeISql_;
    bool filling_ = false;   // the window changes its own fields
    bool checking_ = false;  // a field check's message is up
    bool closing_ = false;
    int checkGen_ = 0;       // pending field checks older than this are void
    bool expanded_ = false;

    QLabel *lblDBConnName_, *lblConnUrl_, *lblUrlSample_, *lblDriver_, *lblConnStr_, *lblGridSample_, *lblRemark_;
    QLineEdit *txtDBConnName_, *txtConnUrl_, *txtRemark_;
    QListWidget* lstUsedUrls_;
    QComboBox* cboDriver_;
    QTableWidget* mfgMain_;
    QCheckBox* chkIsPrompt_;
    QWidget* fraOptions_;
    QLabel *lblConnTimeout_, *lblCmdTimeout_, *lblRowsPerComm_, *lblHandKey_;
    QLineEdit *txtConnTimeout_, *txtCmdTimeout_, *txtRowsPerComm_, *txtHandKey_;
    QLabel* lblCAFile_;
    QLineEdit* txtCAFile_;
    QCheckBox *chkIsRemoveSpace_, *chkIsIncludeSysObj_, *chkIsShowOtherDB_, *chkIsUseTran_, *chkIsUseRemDB_;
    QGroupBox* fraAccess_;
    QRadioButton *optUseDefault_, *optNamedProxy_, *optDirect_;
    QLabel *lblProxySrv_, *lblProxyPort_, *lblProxyUser_, *lblProxyPwd_;
    QLineEdit *txtProxySrv_, *txtProxyPort_, *txtProxyUser_, *txtProxyPwd_;
    QPushButton *cmdOK_, *cmdCancel_, *cmdOptions_;

    std::unique_ptr<QtTextBox> urlBox_;
    std::unique_ptr<QtListBox> urlList_;
    std::unique_ptr<IETextItem> urlCompletion_;
};

// The settings of a new definition in groupName (isNew) or of conn (or the
// current connection when conn is null): true when the definition was
// stored. DBConnName receives the name in the name box.
bool KelvoShowConnSetDialog(QWidget* parent, DBApp& app, const std::shared_ptr<DCItem>& conn, bool isNew,
                            const std::string& groupName, std::string& DBConnName);
