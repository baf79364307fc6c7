/*
 * Shows and edits one gateway connection definition: a new one with default values, or an existing
 * one with its driver and name locked. Activate fills the widgets, and the event filter and signal
 * handlers then keep the dependent fields enabled or disabled as the user works. DoOK runs every
 * check once more, turns the grid into a connection string and stores the result through DBApp or
 * the DCItem. The filling_ flag mutes the handlers while the window sets its own fields. checking_
 * blocks a second check while a message is up, checkGen_ voids checks still queued, and closing_
 * stops checks once the window is going. Callers must set IsAddNew and GroupName before Activate,
 * then exec.
 */
#include "frmKelvoConnSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "DBApp.h"
#include "DCItem.h"
#include "IETextItem.h"
#include "KelvoDialogs.h"
#include "KelvoMsgBox.h"
#include "KelvoTxTable.h"
#include "QtControls.h"
#include "SubStr.h"
#include "TxItem.h"
#include "paxText.h"

using kelvo::qt::FromQ;
using kelvo::qt::ToQ;
namespace cs = kelvo::connset;

namespace {

// Each helper creates a widget owned by parent and sets its object name, which Qt lookups such as
// findChild match on. Captions are read as UTF-8 because the literals passed in are UTF-8 text.
QLabel* Label(const char* name, const char* text, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    return l;
}
QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}
QCheckBox* Check(const char* name, const char* text, QWidget* parent) {
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(name);
    return c;
}
QPushButton* Button(const char* name, const char* text, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    // Enter in a field moves on; it never presses a button by itself.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}


}  // namespace

// Build must run first, because FillDrivers and the adapters below use the widgets it creates.
// MsgBox defaults to the real message box parented to this window, and tests may assign another
// function after construction.
frmKelvoConnSet::frmKelvoConnSet(DBApp& app, KelvoMLTextFn mlText, QWidget* parent)
    : QDialog(parent), app_(app), ml_(std::move(mlText)) {
    MsgBox = [this](const std::string& p, int b, const std::string& t) { return KelvoMsgBox(this, p, b, t); };
    Build();
    FillDrivers();
    // The used URLs complete the URL box.
    urlBox_ = std::make_unique<QtTextBox>(txtConnUrl_, nullptr, false);
    urlList_ = std::make_unique<QtListBox>(lstUsedUrls_);
    urlCompletion_ = std::make_unique<IETextItem>();
    urlCompletion_->IsUrl = true;
    urlCompletion_->BindControl(urlBox_.get(), urlList_.get());
    // UsedUrls may be null, in which case the completion starts with no entries. Each stored URL
    // is trimmed before it is added.
    if (app_.UsedUrls())
        for (const auto& u : *app_.UsedUrls()) urlCompletion_->AddList(pax::Trim(u->Value));
    // Binding may have put entries in the list, so it is emptied and hidden, and the window opens
    // without a visible completion list.
    lstUsedUrls_->clear();
    lstUsedUrls_->hide();
    // The window opens with the options frame hidden and the Options button enabled.
    SetCollapsed();
}

// These resets run before the QDialog base deletes the child widgets. They put the teardown order
// in code rather than leaving it to the order in which the members are declared.
frmKelvoConnSet::~frmKelvoConnSet() {
    // The completion item talks to the adapters, which watch the widgets.
    urlCompletion_.reset();
    urlList_.reset();
    urlBox_.reset();
}

std::string frmKelvoConnSet::T(const char* key, const char* def) const {
    // Without a text function the built-in default text is used as it stands. Every key is looked
    // up in the "Main" section.
    return ml_ ? ml_(key, def, "Main") : std::string(def);
}

// Creates every widget, the three grid layouts, the label buddies, the event filters and the
// signal connections. Each widget has this window or the options frame as its parent, so Qt
// deletes them along with the window.
void frmKelvoConnSet::Build() {
    setObjectName("frmKelvoConnSet");
    lblDBConnName_ = Label("lblDBConnName", "名称:", this);
    txtDBConnName_ = Edit("txtDBConnName", this);
    lblConnUrl_ = Label("lblConnUrl", "脚本URL:", this);
    txtConnUrl_ = Edit("txtConnUrl", this);
    lblUrlSample_ = Label("lblUrlSample", "例如:http://www.example.com/kelvo/kelvo_mssql.aspx", this);
    lblDriver_ = Label("lblDriver", "驱动程序:", this);
    cboDriver_ = new QComboBox(this);
    cboDriver_->setObjectName("cboDriver");
    cboDriver_->setEditable(false);
    lblConnStr_ = Label("lblConnStr", "详细连接信息:", this);
    // Two columns, parameter and value, with no rows yet; FillGrid sets the rows for the current
    // driver. AllEditTriggers lets any click or key start editing a cell that FillGrid made
    // editable.
    mfgMain_ = new QTableWidget(0, 2, this);
    mfgMain_->setObjectName("mfgMain");
    mfgMain_->verticalHeader()->hide();
    mfgMain_->setSelectionMode(QAbstractItemView::SingleSelection);
    mfgMain_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    mfgMain_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    mfgMain_->setMinimumHeight(110);
    lblGridSample_ = Label("lblGridSample", "例如:dbq=/Books/Access/Books.mdb", this);
    // Both sample lines use the palette's link colour so they stand apart from the field labels.
    for (QLabel* l : {lblUrlSample_, lblGridSample_}) {
        QPalette p = l->palette();
        // The palette's link colour: blue on a light desktop, a light blue on a dark one.
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        l->setPalette(p);
    }
    lblRemark_ = Label("lblRemark", "说明:", this);
    txtRemark_ = Edit("txtRemark", this);
    chkIsPrompt_ = Check("chkIsPrompt", "总是提示输入登录信息", this);
    cmdOK_ = Button("cmdOK", "确定", this);
    cmdCancel_ = Button("cmdCancel", "取消", this);
    // The ampersand makes Alt+O a shortcut for this button.
    cmdOptions_ = Button("cmdOptions", "选项(&O)->", this);
    // The completion list lies over the fields below the URL box.
    lstUsedUrls_ = new QListWidget(this);
    lstUsedUrls_->setObjectName("lstUsedUrls");

    // Options.
    fraOptions_ = new QWidget(this);
    fraOptions_->setObjectName("fraOptions");
    lblConnTimeout_ = Label("lblConnTimeout", "连接超时时间:", fraOptions_);
    txtConnTimeout_ = Edit("txtConnTimeout", fraOptions_);
    lblCmdTimeout_ = Label("lblCmdTimeout", "执行超时时间:", fraOptions_);
    txtCmdTimeout_ = Edit("txtCmdTimeout", fraOptions_);
    lblRowsPerComm_ = Label("lblRowsPerComm", "每次通讯取回的最大行数:", fraOptions_);
    txtRowsPerComm_ = Edit("txtRowsPerComm", fraOptions_);
    chkIsRemoveSpace_ = Check("chkIsRemoveSpace", "删除后续空格", fraOptions_);
    chkIsIncludeSysObj_ = Check("chkIsIncludeSysObj", "显示系统对象", fraOptions_);
    chkIsShowOtherDB_ = Check("chkIsShowOtherDB", "显示其他数据库", fraOptions_);
    chkIsUseTran_ = Check("chkIsUseTran", "使用事务", fraOptions_);
    chkIsUseRemDB_ = Check("chkIsUseRemDB", "启用备注数据库", fraOptions_);
    lblHandKey_ = Label("lblHandKey", "握手串:", fraOptions_);
    txtHandKey_ = Edit("txtHandKey", fraOptions_);
    txtHandKey_->setToolTip(QString::fromUtf8("设置这个参数则服务器端脚本的 HAND_KEY 常量设置必须相同。"));
    lblCAFile_ = Label("lblCAFile", "CA 证书文件:", fraOptions_);
    txtCAFile_ = Edit("txtCAFile", fraOptions_);
    txtCAFile_->setToolTip(QString::fromUtf8(
        "网站使用自己的证书颁发机构或自签名证书时，填写要信任的证书颁发机构文件（PEM）；证书检查始终进行。"));
    fraAccess_ = new QGroupBox(QString::fromUtf8("连接方式:"), fraOptions_);
    fraAccess_->setObjectName("fraAccess");
    optUseDefault_ = new QRadioButton(QString::fromUtf8("用户默认"), fraAccess_);
    optUseDefault_->setObjectName("optUseDefault");
    optNamedProxy_ = new QRadioButton(QString::fromUtf8("代理服务器"), fraAccess_);
    optNamedProxy_->setObjectName("optNamedProxy");
    optDirect_ = new QRadioButton(QString::fromUtf8("直接连接"), fraAccess_);
    optDirect_->setObjectName("optDirect");
    lblProxySrv_ = Label("lblProxySrv", "代理服务器:", fraAccess_);
    txtProxySrv_ = Edit("txtProxySrv", fraAccess_);
    lblProxyPort_ = Label("lblProxyPort", "端口:", fraAccess_);
    txtProxyPort_ = Edit("txtProxyPort", fraAccess_);
    lblProxyUser_ = Label("lblProxyUser", "用户名:", fraAccess_);
    txtProxyUser_ = Edit("txtProxyUser", fraAccess_);
    lblProxyPwd_ = Label("lblProxyPwd", "密码:", fraAccess_);
    txtProxyPwd_ = Edit("txtProxyPwd", fraAccess_);
    txtProxyPwd_->setEchoMode(QLineEdit::Password);

    // Each row puts a label in column 0 and its field in column 1. r is advanced only on the
    // field's call, so the label and its field share one row.
    auto* main = new QGridLayout;
    int r = 0;
    main->addWidget(lblDBConnName_, r, 0);
    main->addWidget(txtDBConnName_, r++, 1);
    main->addWidget(lblConnUrl_, r, 0);
    main->addWidget(txtConnUrl_, r++, 1);
    main->addWidget(lblUrlSample_, r++, 1);
    main->addWidget(lblDriver_, r, 0);
    main->addWidget(cboDriver_, r++, 1);
    main->addWidget(lblConnStr_, r, 0, Qt::AlignTop);
    main->addWidget(mfgMain_, r++, 1);
    main->addWidget(lblGridSample_, r++, 1);
    main->addWidget(lblRemark_, r, 0);
    main->addWidget(txtRemark_, r++, 1);
    main->addWidget(chkIsPrompt_, r++, 1);
    main->setColumnStretch(1, 1);

    // This layout is parented to fraOptions_, so hiding that one frame hides every option at once.
    auto* opts = new QGridLayout(fraOptions_);
    opts->setContentsMargins(0, 0, 0, 0);
    r = 0;
    opts->addWidget(lblConnTimeout_, r, 0);
    opts->addWidget(txtConnTimeout_, r, 1);
    opts->addWidget(lblCmdTimeout_, r, 2);
    opts->addWidget(txtCmdTimeout_, r++, 3);
    opts->addWidget(lblRowsPerComm_, r, 0);
    opts->addWidget(txtRowsPerComm_, r, 1);
    opts->addWidget(lblHandKey_, r, 2);
    opts->addWidget(txtHandKey_, r++, 3);
    opts->addWidget(chkIsRemoveSpace_, r, 0);
    opts->addWidget(chkIsIncludeSysObj_, r, 1);
    opts->addWidget(chkIsShowOtherDB_, r++, 2);
    opts->addWidget(chkIsUseTran_, r, 0);
    opts->addWidget(chkIsUseRemDB_, r++, 1);
    opts->addWidget(lblCAFile_, r, 0);
    // The CA file box spans columns 1 to 3 because a file path needs the room.
    opts->addWidget(txtCAFile_, r++, 1, 1, 3);
    auto* acc = new QGridLayout(fraAccess_);
    acc->addWidget(optUseDefault_, 0, 0);
    acc->addWidget(optNamedProxy_, 0, 1);
    acc->addWidget(optDirect_, 0, 2);
    acc->addWidget(lblProxySrv_, 1, 0);
    acc->addWidget(txtProxySrv_, 1, 1);
    acc->addWidget(lblProxyPort_, 1, 2);
    acc->addWidget(txtProxyPort_, 1, 3);
    acc->addWidget(lblProxyUser_, 2, 0);
    acc->addWidget(txtProxyUser_, 2, 1);
    acc->addWidget(lblProxyPwd_, 2, 2);
    acc->addWidget(txtProxyPwd_, 2, 3);
    // The proxy group spans all four option columns, below the CA file row.
    opts->addWidget(fraAccess_, r++, 0, 1, 4);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOptions_);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(main);
    layout->addLayout(buttons);
    // The options frame sits below the buttons, so expanding it grows the window downward. With
    // SetFixedSize the window takes its layout's size hint, so the window shrinks and grows as the
    // frame is hidden and shown.
    layout->addWidget(fraOptions_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The grid's minimum width is also used by FillGrid as the floor when it sizes column 0.
    mfgMain_->setMinimumWidth(420);
    // Each field is named by its label (for a screen reader, and for the
    // label's mnemonic).
    const std::pair<QLabel*, QWidget*> named[] = {
        {lblDBConnName_, txtDBConnName_}, {lblConnUrl_, txtConnUrl_},       {lblDriver_, cboDriver_},
        {lblConnStr_, mfgMain_},          {lblRemark_, txtRemark_},         {lblConnTimeout_, txtConnTimeout_},
        {lblCmdTimeout_, txtCmdTimeout_}, {lblRowsPerComm_, txtRowsPerComm_}, {lblHandKey_, txtHandKey_},
        {lblCAFile_, txtCAFile_},         {lblProxySrv_, txtProxySrv_},     {lblProxyPort_, txtProxyPort_},
        {lblProxyUser_, txtProxyUser_},   {lblProxyPwd_, txtProxyPwd_}};
    for (const auto& [label, field] : named) label->setBuddy(field);

    // Every text box shows its whole text selected when entered; the number
    // fields and the name are checked when left; the URL box and the driver
    // list guess the driver when entered.
    for (QLineEdit* e : {txtDBConnName_, txtConnUrl_, txtRemark_, txtConnTimeout_, txtCmdTimeout_, txtRowsPerComm_,
                         txtHandKey_, txtCAFile_, txtProxySrv_, txtProxyPort_, txtProxyUser_, txtProxyPwd_})
        e->installEventFilter(this);
    // The combo box is filtered only so that its FocusIn can guess the driver; LeaveField reacts
    // to QLineEdit fields only.
    cboDriver_->installEventFilter(this);

    // DriverChanged itself ignores changes made while filling_ is set and any change to an
    // existing definition.
    connect(cboDriver_, &QComboBox::currentTextChanged, this, [this] { DriverChanged(); });
    // For a new definition, URL typing does not enable OK; there it is enabled by a passing name
    // check, a grid edit or Enter on the last row. EnableOKIfUrl only ever enables the button, so
    // clearing the URL does not disable it again.
    connect(txtConnUrl_, &QLineEdit::textChanged, this, [this] {
        if (!filling_ && !IsAddNew) EnableOKIfUrl();
    });
    // FillGrid sets filling_ while it adds items, so filling the grid does not enable OK; only a
    // user edit does.
    connect(mfgMain_, &QTableWidget::itemChanged, this, [this] {
        if (!filling_) EnableOKIfUrl();
    });
    // cellActivated fires on Enter or a double click. On the last row with a non-blank URL, OK is
    // enabled and focused, so a second Enter presses it.
    connect(mfgMain_, &QTableWidget::cellActivated, this, [this](int row, int) {
        // Enter on the last row ends the parameters: on to OK.
        if (row == mfgMain_->rowCount() - 1 && !pax::Trim(FromQ(txtConnUrl_->text())).empty()) {
            cmdOK_->setEnabled(true);
            cmdOK_->setFocus();
        }
    });
    // toggled fires for both the radio that turns off and the one that turns on. Reacting only to
    // the one turning on runs the rule once, and moves the focus to the proxy server box when the
    // named proxy is chosen.
    for (QRadioButton* o : {optUseDefault_, optNamedProxy_, optDirect_})
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !filling_) ApplyProxyRule(true);
        });
    connect(cmdOptions_, &QPushButton::clicked, this, [this] { ShowOptions(); });
    connect(cmdOK_, &QPushButton::clicked, this, [this] { DoOK(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { reject(); });
}

// Fills the driver list with the drivers of the gateway templates, sorted. filling_ stays set
// while the list changes, so the currentTextChanged signals from clear and addItem do not reach
// DriverChanged.
void frmKelvoConnSet::FillDrivers() {
    std::vector<std::string> drivers;
    if (app_.ConnItems())
        for (const auto& c : *app_.ConnItems())
            // A definition made here is a gateway connection (ConnType 1):
            // only the gateway templates describe its parameters.
            if (c->ConnType == xpConnType_Kelvo) drivers.push_back(c->Driver);
    std::sort(drivers.begin(), drivers.end());
    filling_ = true;
    cboDriver_->clear();
    for (const auto& d : drivers) cboDriver_->addItem(ToQ(d));
    filling_ = false;
}

// Hides the options frame; because the size is fixed, the window shrinks to the main fields.
void frmKelvoConnSet::SetCollapsed() {
    expanded_ = false;
    fraOptions_->hide();
    cmdOptions_->setEnabled(true);
}

// Enables a fixed set of option widgets first. The proxy and driver rules then disable whatever
// the current access type and driver do not allow, so those rules have the last word. The focus
// goes to the first number box the driver rules left enabled.
void frmKelvoConnSet::ShowOptions() {
    cmdOptions_->setEnabled(false);
    expanded_ = true;
    fraOptions_->show();
    for (QWidget* w : std::initializer_list<QWidget*>{chkIsRemoveSpace_, chkIsUseRemDB_, chkIsUseTran_,
                                                      txtRowsPerComm_, optUseDefault_, optNamedProxy_, optDirect_})
        w->setEnabled(true);
    // false keeps the focus from jumping to the proxy server box.
    ApplyProxyRule(false);
    ApplyDriverRules();
    if (txtConnTimeout_->isEnabled()) txtConnTimeout_->setFocus();
    else if (txtRowsPerComm_->isEnabled()) txtRowsPerComm_->setFocus();
}

// filling_ is set for the whole fill, so the setText and setChecked calls do not reach the change
// handlers. A new definition gets conn_ null. Otherwise conn_ is conn, or the current connection
// when conn is null. When that is null too, nothing is filled.
void frmKelvoConnSet::Activate(const std::shared_ptr<DCItem>& conn) {
    filling_ = true;
    conn_ = IsAddNew ? nullptr : (conn ? conn : app_.CurrWebDCItem());
    if (IsAddNew) {
        setWindowTitle(ToQ(T("_NewDBConn", "新建数据库连接")));
        // A default-constructed value set supplies every starting option for a new definition.
        const cs::ConnSetValues d;
        // Without a list of existing connections, GroupName itself is the proposed name.
        txtDBConnName_->setText(ToQ(app_.WebDCItems() ? cs::NewConnName(*app_.WebDCItems(), GroupName) : GroupName));
        txtConnUrl_->clear();
        txtRemark_->clear();
        chkIsPrompt_->setChecked(d.IsPrompt);
        txtConnTimeout_->setText(ToQ(d.ConnTimeout));
        txtCmdTimeout_->setText(ToQ(d.CmdTimeout));
        txtRowsPerComm_->setText(ToQ(d.RowsPerComm));
        chkIsRemoveSpace_->setChecked(d.IsRemoveSpace);
        chkIsIncludeSysObj_->setChecked(d.IsIncludeSysObj);
        chkIsShowOtherDB_->setChecked(d.IsShowOtherDB);
        chkIsUseTran_->setChecked(d.IsUseTran);
        chkIsUseRemDB_->setChecked(d.IsUseRemDB);
        optUseDefault_->setChecked(true);
        txtProxyPort_->setText(ToQ(d.ProxyPort));
        cboDriver_->setEnabled(true);
        txtDBConnName_->setReadOnly(false);
        // filling_ is cleared and currDriver_ emptied so that DriverChanged does not return early.
        // setCurrentIndex(0) may itself emit currentTextChanged and fill the grid. The explicit
        // call then finds the text equal to currDriver_ and returns, so the grid is filled once
        // either way.
        filling_ = false;
        currDriver_.clear();
        if (cboDriver_->count() > 0) {
            cboDriver_->setCurrentIndex(0);
            DriverChanged();
        }
        // OK stays disabled until a name check passes and a URL is present.
        cmdOK_->setEnabled(false);
        txtDBConnName_->setFocus();
    } else if (conn_) {
        const DCItem& d = *conn_;
        setWindowTitle(ToQ(T("_DBConnProperty", "数据库连接属性")));
        currDriver_ = d.Driver;
        txtDBConnName_->setText(ToQ(d.DBConnName));
        txtConnUrl_->setText(ToQ(d.ConnUrl()));
        txtRemark_->setText(ToQ(d.Remark));
        chkIsPrompt_->setChecked(d.IsPrompt);
        txtConnTimeout_->setText(QString::number(d.ConnTimeout()));
        txtCmdTimeout_->setText(QString::number(d.CmdTimeout()));
        txtRowsPerComm_->setText(QString::number(d.RowsPerComm()));
        chkIsRemoveSpace_->setChecked(d.IsRemoveSpace());
        chkIsIncludeSysObj_->setChecked(d.IsIncludeSysObj);
        chkIsShowOtherDB_->setChecked(d.IsShowOtherDB);
        chkIsUseTran_->setChecked(d.IsUseTran);
        chkIsUseRemDB_->setChecked(d.IsUseRemDB);
        // findText matches the whole text exactly and with case by default, so a stored driver
        // spelled differently from the template counts as missing and is appended.
        int idx = cboDriver_->findText(ToQ(d.Driver));
        if (idx < 0) {
            // A driver without a template still shows as it is stored.
            cboDriver_->addItem(ToQ(d.Driver));
            idx = cboDriver_->count() - 1;
        }
        cboDriver_->setCurrentIndex(idx);
        // The driver of an existing definition is shown but cannot be changed, and DriverChanged
        // ignores it anyway.
        cboDriver_->setEnabled(false);
        // After the lookup or the append, the combo text is the stored driver, and FillGrid uses
        // currDriver_ to find the template.
        currDriver_ = FromQ(cboDriver_->currentText());
        // A read-only name is skipped by CheckField, so an existing definition is never rejected
        // as a duplicate of itself.
        txtDBConnName_->setReadOnly(true);
        FillGrid(d.ConnStr);
        (d.AccessType == xpDirect ? optDirect_ : d.AccessType == xpNamedProxy ? optNamedProxy_ : optUseDefault_)
            ->setChecked(true);
        txtProxySrv_->setText(ToQ(d.ProxySrv));
        // A stored port of 0 or less shows as 80.
        txtProxyPort_->setText(d.ProxyPort > 0 ? QString::number(d.ProxyPort) : QString("80"));
        txtProxyUser_->setText(ToQ(d.ProxyUser));
        txtProxyPwd_->setText(ToQ(d.ProxyPwd));
        txtHandKey_->setText(ToQ(d.HandKey));
        txtCAFile_->setText(ToQ(d.CAFile));
        filling_ = false;
        // Both rules run after filling_ is cleared; the proxy rule gets false so the focus can go
        // to the grid below.
        ApplyProxyRule(false);
        ApplyDriverRules();
        // For an existing definition, OK is enabled only when the stored URL is not blank after
        // trimming.
        cmdOK_->setEnabled(!pax::Trim(FromQ(txtConnUrl_->text())).empty());
        mfgMain_->setFocus();
    }
    // Covers the case where neither branch ran, so filling_ is never left set.
    filling_ = false;
}

// Saves and restores filling_ rather than clearing it, so a call from Activate leaves it set for
// the rest of the fill. The setItem calls emit itemChanged, and with filling_ set they do not
// enable OK. The template is looked up under "1." plus the driver name, the gateway prefix.
// Without a template the grid stays empty.
void frmKelvoConnSet::FillGrid(const std::string& ConnStr) {
    const bool was = filling_;
    filling_ = true;
    mfgMain_->clearContents();
    mfgMain_->setRowCount(0);
    mfgMain_->setHorizontalHeaderLabels({ToQ(T("_ConnPara", "参数")), ToQ(T("_Value", "值"))});
    std::shared_ptr<ConnItem> tmpl;
    if (app_.ConnItems()) tmpl = app_.ConnItems()->TryItem("1." + currDriver_);
    if (tmpl) {
        const auto rows = cs::GridRows(*tmpl, ConnStr, IsAddNew);
        mfgMain_->setRowCount(static_cast<int>(rows.size()));
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            auto* k = new QTableWidgetItem(ToQ(rows[i].Key));
            // The key cell can be neither selected nor edited. Its UserRole data records whether
            // the row is an input.
            k->setFlags(Qt::ItemIsEnabled);
            k->setTextAlignment(Qt::AlignCenter);
            k->setData(Qt::UserRole, rows[i].IsInput);
            auto* v = new QTableWidgetItem(ToQ(rows[i].Value));
            // Only an input parameter can be changed.
            v->setFlags(rows[i].IsInput ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                                        : Qt::ItemIsEnabled);
            mfgMain_->setItem(i, 0, k);
            mfgMain_->setItem(i, 1, v);
        }
    }
    // Before the window is shown the viewport may still be narrow, so the width has a floor of the
    // minimum width less 4: 420 − 4 = 416. Column 0 then gets 416 × 3 / 10 = 124 pixels, and the
    // value column stretches over the rest.
    const int w = std::max(mfgMain_->viewport()->width(), mfgMain_->minimumWidth() - 4);
    mfgMain_->setColumnWidth(0, w * 3 / 10);
    mfgMain_->horizontalHeader()->setStretchLastSection(true);
    filling_ = was;
}

// Each row's key is read from the grid. The template decides whether the key is an input: for an
// input the grid's value is taken, for any other row the template's value. A key unknown to the
// template, or no template at all, gives a non-input row with an empty value.
std::vector<cs::ParaRow> frmKelvoConnSet::GridValues() const {
    std::vector<cs::ParaRow> rows;
    std::shared_ptr<ConnItem> tmpl;
    if (app_.ConnItems()) tmpl = app_.ConnItems()->TryItem("1." + currDriver_);
    for (int i = 0; i < mfgMain_->rowCount(); ++i) {
        cs::ParaRow r;
        r.Key = mfgMain_->item(i, 0) ? FromQ(mfgMain_->item(i, 0)->text()) : std::string();
        auto p = tmpl ? tmpl->ConnParaItems->TryItem(r.Key) : nullptr;
        r.IsInput = p ? p->IsInput : false;
        r.Value = r.IsInput ? (mfgMain_->item(i, 1) ? FromQ(mfgMain_->item(i, 1)->text()) : std::string())
                            : (p ? p->Value : std::string());
        rows.push_back(std::move(r));
    }
    return rows;
}

// Runs only for a new definition outside filling, and only when the driver really changed. The
// grid is refilled with the template's defaults, dropping any values entered for the old driver.
// The URL is adjusted, remark database is turned on and transactions off, then the driver's field
// rules are applied.
void frmKelvoConnSet::DriverChanged() {
    if (filling_ || !IsAddNew) return;
    const std::string text = FromQ(cboDriver_->currentText());
    if (text == currDriver_) return;
    currDriver_ = text;
    FillGrid("");
    ApplyISqlPlusRule();
    chkIsUseRemDB_->setChecked(true);
    chkIsUseTran_->setChecked(false);
    ApplyDriverRules();
}

// Runs when the URL box or the driver list gets the focus. Every driver offered is passed with the
// URL and the current choice, and the list changes only when the guess differs from the current
// text.
void frmKelvoConnSet::GuessDriver() {
    // Only a new definition can change its driver.
    if (!IsAddNew || filling_) return;
    std::vector<std::string> drivers;
    for (int i = 0; i < cboDriver_->count(); ++i) drivers.push_back(FromQ(cboDriver_->itemText(i)));
    const std::string guess =
        cs::GuessDriver(FromQ(txtConnUrl_->text()), FromQ(cboDriver_->currentText()), drivers);
    if (guess != FromQ(cboDriver_->currentText())) cboDriver_->setCurrentIndex(cboDriver_->findText(ToQ(guess)));
}

// With the ISQLPlus driver, the URL as typed is remembered and replaced by its ISQLPlus form,
// unless it is blank or already in that form. With another driver, a URL still in that form is put
// back to the remembered one. The URL box's tag is set to kSeeMeExit only while the text is set,
// and filling_ keeps the URL handler from enabling OK.
void frmKelvoConnSet::ApplyISqlPlusRule() {
    const std::string url = FromQ(txtConnUrl_->text());
    const bool was = filling_;
    filling_ = true;
    if (currDriver_ == cs::kISQLPlusDriver) {
        urlBeforeISql_ = url;
        const std::string isql = cs::ISqlPlusUrl(url);
        if (!pax::Trim(url).empty() && isql != url) {
            urlBox_->SetTag(kSeeMeExit);
            txtConnUrl_->setText(ToQ(isql));
            urlBox_->SetTag("");
        }
    } else if (cs::IsISqlPlusUrl(url) && !urlBeforeISql_.empty()) {
        urlBox_->SetTag(kSeeMeExit);
        txtConnUrl_->setText(ToQ(urlBeforeISql_));
        urlBox_->SetTag("");
    }
    filling_ = was;
}

// The rules for the current driver enable or disable each option. A disabled check box is also
// unchecked. A disabled text box keeps its text, and Values still reads it.
void frmKelvoConnSet::ApplyDriverRules() {
    const cs::DriverRules r = cs::RulesFor(currDriver_);
    auto rule = [](QWidget* w, bool on) { w->setEnabled(on); };
    rule(chkIsShowOtherDB_, r.ShowOtherDB);
    if (!r.ShowOtherDB) chkIsShowOtherDB_->setChecked(false);
    rule(chkIsIncludeSysObj_, r.IncludeSysObj);
    if (!r.IncludeSysObj) chkIsIncludeSysObj_->setChecked(false);
    rule(txtCmdTimeout_, r.CmdTimeout);
    // ASP.NET leaves the label as it was.
    if (pax::GetScriptType(currDriver_) != xpScriptType_ASP_NET) rule(lblCmdTimeout_, r.CmdTimeout);
    rule(txtConnTimeout_, r.ConnTimeout);
    rule(lblConnTimeout_, r.ConnTimeout);
    rule(txtRowsPerComm_, r.RowsPerComm);
    rule(lblRowsPerComm_, r.RowsPerComm);
    rule(txtHandKey_, r.HandKey);
    rule(lblHandKey_, r.HandKey);
}

// Only a named proxy enables the server, port, user and password fields. When it does, an empty
// port is set to 80. focus moves to the server box only when the user picked the option.
void frmKelvoConnSet::ApplyProxyRule(bool focus) {
    const bool named = optNamedProxy_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblProxySrv_, txtProxySrv_, lblProxyPort_, txtProxyPort_,
                                                      lblProxyUser_, txtProxyUser_, lblProxyPwd_, txtProxyPwd_})
        w->setEnabled(named);
    if (named) {
        if (txtProxyPort_->text().trimmed().isEmpty()) txtProxyPort_->setText("80");
        if (focus) txtProxySrv_->setFocus();
    }
}

// Only ever enables OK; a blank URL leaves the button as it is.
void frmKelvoConnSet::EnableOKIfUrl() {
    if (!pax::Trim(FromQ(txtConnUrl_->text())).empty()) cmdOK_->setEnabled(true);
}

// Gives the title for a number field's message; any other box maps to the name label.
QString frmKelvoConnSet::LabelOf(QLineEdit* box) const {
    QLabel* l = box == txtCmdTimeout_    ? lblCmdTimeout_
                : box == txtConnTimeout_ ? lblConnTimeout_
                : box == txtRowsPerComm_ ? lblRowsPerComm_
                : box == txtProxyPort_   ? lblProxyPort_
                                         : lblDBConnName_;
    return l->text();
}

// OK is disabled first and enabled again only when the name passes and the URL is not blank. The
// name of the definition being edited is passed, so it does not count as a clash; for a new one
// that name is empty. Without a connection list every name passes.
bool frmKelvoConnSet::NameCheck() {
    cmdOK_->setEnabled(false);
    const std::string name = pax::Trim(FromQ(txtDBConnName_->text()));
    std::string existing;
    const cs::NameCheck c = app_.WebDCItems()
                                ? cs::CheckConnName(*app_.WebDCItems(), name, conn_ ? conn_->DBConnName : "",
                                                    &existing)
                                : cs::NameCheck::OK;
    std::string text, title;
    // A numeric name is titled with the name itself. A clash names the existing definition in the
    // text. Both show a warning icon (48).
    if (c == cs::NameCheck::Numeric) {
        text = T("_DBConnNameNotNum", "数据库连接名称不可以为数字！");
        title = name;
    } else if (c == cs::NameCheck::Exists) {
        text = T("_KelvoConnExist", "数据库连接已存在！") + " " + existing;
        title = T("_ProductName", "Kelvo浏览器");
    } else if (c == cs::NameCheck::Empty) {
        // Nothing to store yet: OK stays off until there is a name, but the
        // user may go on to the other fields first.
        return true;
    }
    if (!text.empty()) {
        // checking_ makes CheckField return at once while this message is up, so focus moving to
        // the box cannot start a second check.
        checking_ = true;
        MsgBox(text, 48, title);
        checking_ = false;
        return false;
    }
    EnableOKIfUrl();
    return true;
}

// Passes at once for a null or disabled box, while another check's message is up, for a read-only
// name and for any box that has no check. On failure the focus goes back with OtherFocusReason, a
// reason the event filter ignores, so putting the focus back does not count as leaving the field.
bool frmKelvoConnSet::CheckField(QLineEdit* box) {
    if (!box || !box->isEnabled() || checking_) return true;
    bool ok = true;
    if (box == txtDBConnName_) {
        if (txtDBConnName_->isReadOnly()) return true;
        ok = NameCheck();
    } else {
        cs::NumField f;
        if (box == txtCmdTimeout_) f = cs::NumField::CmdTimeout;
        else if (box == txtRowsPerComm_) f = cs::NumField::RowsPerComm;
        else if (box == txtConnTimeout_) f = cs::NumField::ConnTimeout;
        else if (box == txtProxyPort_) f = cs::NumField::ProxyPort;
        else return true;
        // A null key means the text is acceptable. Otherwise the key and its default give the
        // message, shown with the error icon (16).
        const cs::MLKey m = cs::CheckNumField(f, FromQ(box->text()));
        if (m.Key) {
            checking_ = true;
            MsgBox(T(m.Key, m.Default), 16, FromQ(LabelOf(box)));
            checking_ = false;
            ok = false;
        }
    }
    // When the window is closing or hidden, nothing takes the focus back.
    if (!ok && !closing_ && isVisible()) {
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
    return ok;
}

// Checks the field after the focus has moved, through a zero-time timer. The QPointer drops the
// check if the box is deleted first. The generation check drops it once DoOK or reject has bumped
// checkGen_. For example, tabbing out of a bad time-out and then clicking OK runs the check only
// once, inside DoOK.
void frmKelvoConnSet::LeaveField(QLineEdit* box) {
    if (closing_ || checking_ || filling_ || !isVisible()) return;
    // Cancel (and Escape) always go through, whatever the field holds.
    if (QApplication::focusWidget() == cmdCancel_) return;
    // The check runs once the focus has settled, so that its message box
    // does not start while the focus is still moving.
    const int gen = checkGen_;
    QPointer<QLineEdit> p(box);
    QTimer::singleShot(0, this, [this, p, gen] {
        if (!p || gen != checkGen_ || closing_ || !isVisible()) return;
        if (QApplication::focusWidget() == cmdCancel_) return;
        CheckField(p);
    });
}

// Entering the URL box or the driver list guesses the driver. Every other watched line edit
// selects its text on a zero-time timer, after the edit's own focus and click handling. The base
// filter's result is returned, so events are never swallowed here.
bool frmKelvoConnSet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == txtConnUrl_ || watched == cboDriver_) GuessDriver();
        if (auto* e = qobject_cast<QLineEdit*>(watched); e && e != txtConnUrl_)
            QTimer::singleShot(0, e, &QLineEdit::selectAll);
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only the user leaves a field. Another window taking the focus (a
        // message box, a menu) or a failed check putting the focus back is
        // not leaving it: otherwise a check would start again when its own
        // message box came up, and two wrong fields would send the focus
        // back and forth with a message each time.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
            reason == Qt::ShortcutFocusReason)
            if (auto* e = qobject_cast<QLineEdit*>(watched)) LeaveField(e);
    }
    return QDialog::eventFilter(watched, event);
}

// Collects the widgets' state for storing. Only the number fields and the port are trimmed, and
// the remaining text is taken as typed. The access type is 2 for a named proxy, 1 for direct and 0
// for the user default. The connection string is left for DoOK to build from the grid.
cs::ConnSetValues frmKelvoConnSet::Values() const {
    cs::ConnSetValues v;
    v.DBConnName = FromQ(txtDBConnName_->text());
    v.ConnUrl = FromQ(txtConnUrl_->text());
    v.Driver = currDriver_;
    v.Remark = FromQ(txtRemark_->text());
    v.HandKey = FromQ(txtHandKey_->text());
    v.CAFile = FromQ(txtCAFile_->text());
    v.GroupName = GroupName;
    v.CmdTimeout = pax::Trim(FromQ(txtCmdTimeout_->text()));
    v.ConnTimeout = pax::Trim(FromQ(txtConnTimeout_->text()));
    v.RowsPerComm = pax::Trim(FromQ(txtRowsPerComm_->text()));
    v.IsPrompt = chkIsPrompt_->isChecked();
    v.IsRemoveSpace = chkIsRemoveSpace_->isChecked();
    v.IsIncludeSysObj = chkIsIncludeSysObj_->isChecked();
    v.IsShowOtherDB = chkIsShowOtherDB_->isChecked();
    v.IsUseTran = chkIsUseTran_->isChecked();
    v.IsUseRemDB = chkIsUseRemDB_->isChecked();
    v.AccessType = optNamedProxy_->isChecked() ? 2 : optDirect_->isChecked() ? 1 : 0;
    v.ProxySrv = FromQ(txtProxySrv_->text());
    v.ProxyPort = pax::Trim(FromQ(txtProxyPort_->text()));
    v.ProxyUser = FromQ(txtProxyUser_->text());
    v.ProxyPwd = FromQ(txtProxyPwd_->text());
    return v;
}

// The checks run in a fixed order: the name for a new definition, the three number fields, the
// port when a named proxy is chosen, the URL form, then URL and driver agreement, and last the
// grid's values. Only then is anything stored. The first failure returns with the focus on the
// field in question.
void frmKelvoConnSet::DoOK() {
    if (closing_) return;
    // Checks still waiting from a field just left are made here, once.
    ++checkGen_;
    // A blank name passes CheckField so that the user may move on, so it is refused here
    // explicitly.
    if (IsAddNew && (!CheckField(txtDBConnName_) || pax::Trim(FromQ(txtDBConnName_->text())).empty())) {
        txtDBConnName_->setFocus();
        return;
    }
    for (QLineEdit* box : {txtConnTimeout_, txtCmdTimeout_, txtRowsPerComm_})
        if (!CheckField(box)) return;
    if (optNamedProxy_->isChecked() && !CheckField(txtProxyPort_)) return;

    ApplyISqlPlusRule();
    const std::string url = pax::Trim(FromQ(txtConnUrl_->text()));
    bool pass = !url.empty();
    // The buttons are 4 + 16 + 256 = 276: Yes/No with the error icon and No as default. Only Yes
    // (6) goes on. A blank URL fails without any message.
    if (pass && !cs::UrlMatchesDriver(url, currDriver_))
        pass = MsgBox(T("_ConnUrlAndDriverNotMatch", "Kelvo 脚本的URL和所选的驱动程序不匹配!是否继续?") + "\r\n" +
                          currDriver_ + "\r\n" + url,
                      4 + 16 + 256, FromQ(windowTitle())) == 6;
    if (!pass) {
        (cboDriver_->isEnabled() ? static_cast<QWidget*>(cboDriver_) : txtConnUrl_)->setFocus();
        return;
    }
    cs::ConnSetValues v = Values();
    std::string badKey;
    // A failed build reports the parameter that blocks it, and the value cell of the row with that
    // key is made current.
    if (!cs::BuildConnStr(GridValues(), v.ConnStr, badKey)) {
        MsgBox(T("_ConnParaHasSemicolon", "连接参数的值不能包含分号(;)，分号会截断参数:") + " " + badKey, 16,
               FromQ(windowTitle()));
        for (int i = 0; i < mfgMain_->rowCount(); ++i)
            if (mfgMain_->item(i, 0) && FromQ(mfgMain_->item(i, 0)->text()) == badKey) {
                mfgMain_->setCurrentCell(i, 1);
                break;
            }
        mfgMain_->setFocus();
        return;
    }
    // The name is copied out before storing, so the caller receives it even when storing fails.
    DBConnName = v.DBConnName;
    // Without a named proxy the proxy values are reset both in the value set and in the boxes, so
    // that after a failed store the window matches what was sent.
    cs::ResetProxyUnlessNamed(v);
    if (v.AccessType != 2) {
        txtProxySrv_->clear();
        txtProxyPort_->setText("80");
        txtProxyUser_->clear();
        txtProxyPwd_->clear();
    }
    // A hand key only triggers the reminder held in its tooltip, shown with a warning icon.
    if (!pax::Trim(v.HandKey).empty()) MsgBox(FromQ(txtHandKey_->toolTip()), 48, FromQ(lblHandKey_->text()));

    int32_t status = 0;
    std::string text;
    if (IsAddNew) {
        std::shared_ptr<SubStr> form;
        // The new definition starts from the "AddNewWebDCItem" form template, which is then filled
        // from the value set and handed to the application.
        KelvoTxItems().Item(std::string("AddNewWebDCItem"))->CopySubStr(form, 0);
        cs::FillNewDefinition(*form, v);
        app_.AddNewWebDCItem(*form);
        status = app_.OptStatus();
        text = app_.OptString();
    } else if (conn_) {
        cs::ApplyToDefinition(*conn_, v);
        conn_->Update();
        status = conn_->OptStatus();
        text = conn_->OptString();
    }
    // A non-zero status keeps the window open with the code in parentheses; for example, status 5
    // shows "(5)" followed by the model's text.
    if (status != 0) {
        MsgBox(T("_OptFail", "操作失败") + "\r\n(" + std::to_string(status) + ")" + text, 16, FromQ(windowTitle()));
        IsOptOK = false;
        return;
    }
    IsOptOK = true;
    cmdOK_->setEnabled(false);
    // closing_ is set before accept, so closeEvent and any queued field check let the window go.
    closing_ = true;
    accept();
}

// Escape also arrives here through QDialog. Bumping checkGen_ voids any field check still queued,
// so no message appears while the window closes.
void frmKelvoConnSet::reject() {
    // Escape and Cancel: nothing is stored, and no check stands in the way.
    closing_ = true;
    ++checkGen_;
    IsOptOK = false;
    QDialog::reject();
}

// Only a new definition with OK enabled asks before closing by the title bar. The buttons are 4 +
// 48 + 256 = 308: Yes/No with a warning and No as default. Any answer other than Yes (6) keeps the
// window open. Otherwise the base handler closes it through reject.
void frmKelvoConnSet::closeEvent(QCloseEvent* e) {
    if (!closing_ && IsAddNew && cmdOK_->isEnabled() &&
        MsgBox(T("_OptNotFinish", "操作还没有完成，是否放弃！"), 4 + 48 + 256, T("_ProductName", "Kelvo浏览器")) != 6) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// IsAddNew and GroupName are set before Activate because Activate reads both. exec blocks until
// the window closes. DBConnName is copied even when nothing was stored, and stays empty unless
// DoOK got as far as its value set.
bool KelvoShowConnSetDialog(QWidget* parent, DBApp& app, const std::shared_ptr<DCItem>& conn, bool isNew,
                            const std::string& groupName, std::string& DBConnName) {
    frmKelvoConnSet dlg(app, KelvoDialogMLText(app), parent);
    KelvoRetextDialog(&dlg);
    dlg.IsAddNew = isNew;
    dlg.GroupName = groupName;
    dlg.Activate(conn);
    dlg.exec();
    DBConnName = dlg.DBConnName;
    return dlg.IsOptOK;
}

// Same dialog for callers that do not need the name.
bool KelvoShowConnSetDialog(QWidget* parent, DBApp& app, const std::shared_ptr<DCItem>& conn, bool isNew,
                            const std::string& groupName) {
    std::string name;
    return KelvoShowConnSetDialog(parent, app, conn, isNew, groupName, name);
}
