// The script deployment wizard ("Kelvo脚本部署向导"): six steps that put a
// gateway script on a web server. 1 welcome; 2 install method (FTP or a
// disk folder), script kind, and the script's handshake and limit of failed
// connection attempts; 3 the disk folder; 4 the FTP server, path, user and
// password; 5 the installation (a copy of the shipped script with the
// user's values, written to the private temporary folder, then copied or
// uploaded); 6 the test of the script's URL. The step mechanics are the
// wizard framework's (WZApp), the copying and the test the deployment
// engine's (KelvoInstApp).
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KelvoScriptPrep.h"
#include "QtWZForm.h"
#include "frmKelvoLogin.h"
#include "paxWizard.h"

class DBApp;
class KelvoInstApp;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class frmWZInstKelvo : public QDialog {
public:
    // app: the used-URL list a passed test adds to (none: nothing kept).
    frmWZInstKelvo(DBApp* app, KelvoMLTextFn mlText, QWidget* parent = nullptr);
    ~frmWZInstKelvo() override;

    // in: where the shipped scripts are and where the prepared copy goes;
    // set before Load.
    std::string ScriptFolder;
    std::string TempPath;
    // Folders proposed for a disk installation, the first that exists
    // (the user's home folder when none does).
    std::vector<std::string> WebRootCandidates{"/var/www/html"};

    // Message boxes (prompt, buttons and icon as 0 OK, 4 Yes/No, +16
    // error, +48 warning, +64 information, +256 second button default;
    // title): 6 for Yes, 7 for No. Replaced by tests.
    std::function<int(const std::string&, int, const std::string&)> MsgBox;
    // The folder chooser of step 3 (title, proposed folder -> the folder,
    // empty when cancelled). Replaced by tests.
    std::function<std::string(const std::string&, const std::string&)> ChooseFolder;

    // The load: the steps, the welcome text, the script kinds (the first
    // shipped one selected). Call after the dictionary texts are applied.
    void Load();
    // Out: the wizard was closed before an installation succeeded.
    bool IsCancel() const { return isCancel_; }

    // Buttons as the user presses them.
    void NextStep();
    void PrevStep();
    // The finish/cancel button and the window's close: false when the
    // user chose to stay.
    bool TryClose();

    // Runs the check of a field as leaving it does; false when it failed
    // (the message was shown and the focus stays in the field).
    bool CheckField(QLineEdit* box);
    // Selects the script kind (its name) and reads its shipped file.
    void SelectKind(const std::string& kind);

    // The test-URL proposal after an installation.
    static std::string ProposedTestUrl(bool isFtp, const std::string& server, const std::string& ftpPath,
                                       const std::string& fileName);
    // "\" becomes "/"; false when the path then does not start with "/".
    static bool NormaliseFtpPath(std::string& path);

    WZApp& Wizard() { return wz_; }
    const std::string& ScriptPath() const { return scriptPath_; }
    // The prepared copy of the last installation (removed after a success).
    const std::string& CopyPath() const { return copyPath_; }

    // The fields, for the tests and the main window.
    QRadioButton* FtpOption() const { return optFTP_; }
    QRadioButton* LocalOption() const { return optLocal_; }
    QComboBox* KindList() const { return cboScriptType_; }
    QLineEdit* VersionBox() const { return txtVersion_; }
    QLineEdit* ScriptPathBox() const { return txtScriptPath_; }
    QLineEdit* HandKeyBox() const { return txtHandKey_; }
    QLineEdit* MaxConnErrBox() const { return txtMaxConnErr_; }
    QLineEdit* InstPathBox() const { return txtFileInstPath_; }
    QPushButton* BrowseButton() const { return cmdBrowse_; }
    QLineEdit* FtpServerBox() const { return txtFtpServer_; }
    QLineEdit* FtpPathBox() const { return txtFtpPath_; }
    QLineEdit* FtpUserBox() const { return txtFtpUser_; }
    QLineEdit* FtpPwdBox() const { return txtFtpPwd_; }
    QLabel* FtpWarningLabel() const { return lblFtpWarn_; }
    QPushButton* UseFtpsButton() const { return cmdUseFtps_; }
    QPlainTextEdit* InstResultBox() const { return txtInstResult_; }
    QLineEdit* TestUrlBox() const { return txtTestUrl_; }
    QLabel* TestUrlLabel() const { return lblTestUrl_; }
    QProgressBar* InstProgress() const { return pgbInst_; }
    QPlainTextEdit* TestResultBox() const { return txtTestResult_; }
    QProgressBar* TestProgress() const { return pgbTest_; }
    QPushButton* PrevButton() const { return cmdPrevStep_; }
    QPushButton* NextButton() const { return cmdNextStep_; }
    QPushButton* FinishCancelButton() const { return cmdFinishCancel_; }
    QWidget* StepPanel(int index) const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Events;
    friend class Events;

    std::string T(const char* key, const char* def) const;
    std::string Caption() const;
    QString LabelOf(QLineEdit* box) const;
    void Build();
    void GoTo(int32_t step);
    void Enter(int32_t step);
    bool CheckStep2();
    bool CheckFilled(QLineEdit* box, QLabel* label);
    void EnterPath();
    void Install();
    void Test();
    void UpdateFtpWarning();
    void StepProgress(QProgressBar* bar);
    void LeaveField(QLineEdit* box);

    DBApp* app_;
    KelvoMLTextFn mlText_;
    WZApp wz_;
    QtWZForm form_;
    std::unique_ptr<KelvoInstApp> engine_;
    std::unique_ptr<Events> events_;
    const kelvo::deploy::ScriptKind* kind_ = nullptr;
    std::string scriptBytes_;
    std::string scriptPath_;
    std::string loadError_;
    std::string copyPath_;
    bool isCancel_ = true;
    bool busy_ = false;
    bool checking_ = false;
    bool closing_ = false;
    bool emptyKeyConfirmed_ = false;
    bool shortKeyConfirmed_ = false;
    int testCounter_ = 0;
    bool testPassed_ = false;
    std::string testAnswer_;  // what a failed test got instead of the gateway's answer

    QFrame* picTop_;
    QLabel* lblDescTitle_;
    QLabel* lblDescDetail_;
    QLabel* imgTop_;
    QLabel* imgLeft_;
    QFrame* picBottom_;
    std::vector<QFrame*> picStep_;
    QPushButton* cmdPrevStep_;
    QPushButton* cmdNextStep_;
    QPushButton* cmdFinishCancel_;
    // step 1
    QLabel* lblWelcomeTitle_;
    QLabel* lblWelcome_;
    QLabel* lblWelcomeNext_;
    // step 2
    QLabel* lblInstType_;
    QRadioButton* optFTP_;
    QRadioButton* optLocal_;
    QLabel* lblScriptType_;
    QComboBox* cboScriptType_;
    QLabel* lblVersion_;
    QLineEdit* txtVersion_;
    QLabel* lblScriptPath_;
    QLineEdit* txtScriptPath_;
    QLabel* lblHandKey_;
    QLineEdit* txtHandKey_;
    QPushButton* cmdRandHandKey_;
    QLabel* lblMaxConnErr_;
    QLineEdit* txtMaxConnErr_;
    // step 3
    QLabel* lblFileInstPath_;
    QLineEdit* txtFileInstPath_;
    QPushButton* cmdBrowse_;
    // step 4
    QLabel* lblFtpServer_;
    QLineEdit* txtFtpServer_;
    QLabel* lblFtpPath_;
    QLineEdit* txtFtpPath_;
    QLabel* lblFtpUser_;
    QLineEdit* txtFtpUser_;
    QLabel* lblFtpPwd_;
    QLineEdit* txtFtpPwd_;
    QLabel* lblFtpWarn_;
    QPushButton* cmdUseFtps_;
    // step 5
    QLabel* lblInstTitle_;
    QPlainTextEdit* txtInstResult_;
    QLabel* lblTestUrl_;
    QLineEdit* txtTestUrl_;
    QProgressBar* pgbInst_;
    // step 6
    QLabel* lblTestTitle_;
    QPlainTextEdit* txtTestResult_;
    QProgressBar* pgbTest_;
};
