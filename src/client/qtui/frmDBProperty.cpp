/*
 * Shows one database object's properties in a dialog and saves its remark. KelvoShowDBProperty
 * selects the tree node, builds and prepares a PropertyTarget, then sets IsEditRemark and ErrorBox
 * before Load and exec. Load fills the name and type boxes, the remark and a two-column grid
 * driven through the ZoMfgItem mfg_, which is bound to the QtMfgGrid widget; rows_ and the two
 * column titles are kept for CopyText. Editing the remark enables Save, and SaveRemark closes the
 * dialog only when props::SaveRemark returns 0.
 */
#include "frmDBProperty.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DBApp.h"
#include "KelvoDialogs.h"
#include "QtControls.h"
#include "frmKelvoLogin.h"
#include "QtMfgGrid.h"

using kelvo::qt::FromQ;
using kelvo::qt::ToQ;
namespace props = kelvo::props;

namespace {

using kelvo::qt::BusyPointer;

constexpr int32_t kAlignLeftCenter = 1;
constexpr int32_t kAlignCenterCenter = 4;

}  // namespace

// Ctrl+C in the grid: the whole grid to the clipboard.
class frmDBProperty::GridEvents final : public ZoMfgItemEvents {
public:
    explicit GridEvents(frmDBProperty& w) : w_(w) {}
    // The copy is built by CopyText from the loaded rows and titles, not read back from the grid
    // cells.
    void CopyCells() override { QApplication::clipboard()->setText(ToQ(w_.CopyText())); }
    // The title borders do not fit columns here.
    void TitleSepDoubleClick(bool& IsMaxDispCol, float, float) override { IsMaxDispCol = false; }

private:
    frmDBProperty& w_;
};

frmDBProperty::frmDBProperty(QWidget* parent) : QDialog(parent) {
    setObjectName("frmDBProperty");
    setWindowTitle(QString::fromUtf8("数据库对象属性"));
    lblName_ = new QLabel(QString::fromUtf8("对象名称:"), this);
    lblName_->setObjectName("lblName");
    txtName_ = new QLineEdit(this);
    txtName_->setObjectName("txtName");
    txtName_->setReadOnly(true);
    lblType_ = new QLabel(QString::fromUtf8("对象类型:"), this);
    lblType_->setObjectName("lblType");
    txtType_ = new QLineEdit(this);
    txtType_->setObjectName("txtType");
    txtType_->setReadOnly(true);
    lblDetail_ = new QLabel(QString::fromUtf8("详细信息:"), this);
    lblDetail_->setObjectName("lblDetail");
    mfgDetail_ = new QtMfgGrid(this);
    mfgDetail_->setObjectName("mfgDetail");
    mfgDetail_->setToolTip(QString::fromUtf8("按 Ctrl-C 复制网格内容到剪贴板"));
    lblRemark_ = new QLabel(QString::fromUtf8("备注:"), this);
    lblRemark_->setObjectName("lblRemark");
    txtRemark_ = new QPlainTextEdit(this);
    txtRemark_->setObjectName("txtRemark");
    txtRemark_->setTabChangesFocus(true);
    cmdSave_ = new QPushButton(QString::fromUtf8("保存(&S)"), this);
    cmdSave_->setObjectName("cmdSave");
    cmdSave_->setEnabled(false);
    cmdSave_->setAutoDefault(false);
    cmdCancel_ = new QPushButton(QString::fromUtf8("取消(&C)"), this);
    cmdCancel_->setObjectName("cmdCancel");
    cmdCancel_->setAutoDefault(false);
    lblName_->setBuddy(txtName_);
    lblType_->setBuddy(txtType_);
    lblRemark_->setBuddy(txtRemark_);

    auto* head = new QGridLayout;
    head->addWidget(lblName_, 0, 0);
    head->addWidget(txtName_, 0, 1);
    head->addWidget(lblType_, 1, 0);
    head->addWidget(txtType_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addSpacing(6);
    layout->addWidget(lblDetail_);
    layout->addWidget(mfgDetail_, 3);
    layout->addSpacing(6);
    layout->addWidget(lblRemark_);
    layout->addWidget(txtRemark_, 1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    resize(460, 480);

    // The window owns the handler; mfg_ only receives a raw pointer to it, attached before the
    // grid widget is bound.
    gridEvents_ = std::make_unique<GridEvents>(*this);
    mfg_.SetEvents(gridEvents_.get());
    mfg_.BindControl(mfgDetail_, nullptr, nullptr);
    mfg_.DisableEndRow = true;

    // loading_ stops the clear and setPlainText calls made by Load from enabling Save; only edits
    // after loading do.
    connect(txtRemark_, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) cmdSave_->setEnabled(true);
    });
    connect(cmdSave_, &QPushButton::clicked, this, [this] { SaveRemark(); });
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Detaches the handler first: gridEvents_ is declared after mfg_ and so is destroyed before it,
// which would leave mfg_ pointing at a destroyed handler while it is torn down.
frmDBProperty::~frmDBProperty() { mfg_.SetEvents(nullptr); }

// Reads the rows from the object through props::PropertyRows with dictionary texts from the "Main"
// set, then fills the window through the three-argument Load; the busy pointer covers the reading
// too.
void frmDBProperty::Load(const props::PropertyTarget& Target, const MLTextFn& MLText) {
    BusyPointer busy;
    const props::TextFn T = [&MLText](const std::string& k, const std::string& d) { return MLText(k, d, "Main"); };
    Load(Target, MLText, props::PropertyRows(Target, T, true));
}

void frmDBProperty::Load(const props::PropertyTarget& Target, const MLTextFn& MLText,
                         const std::vector<props::PropRow>& Rows) {
    BusyPointer busy;
    target_ = Target;
    rows_ = Rows;
    const props::TextFn T = [&MLText](const std::string& k, const std::string& d) { return MLText(k, d, "Main"); };
    loading_ = true;
    txtRemark_->setEnabled(Target.Conn && Target.Conn->IsUseRemDB);
    txtRemark_->clear();
    txtType_->setText(ToQ(props::ObjectTypeText(Target.KeyType, T)));
    txtName_->setText(ToQ(props::ObjectNameText(Target)));
    txtRemark_->setPlainText(ToQ(props::ObjectRemarkText(Target)));

    // The grid: property names in column 0, values in column 1.
    nameTitle_ = MLText("_ConnPara", "参数", "Main");
    valueTitle_ = MLText("_Value", "值", "Main");
    mfgDetail_->SetRedraw(false);
    mfg_.AddTitle({valueTitle_}, 1, kAlignLeftCenter, "");
    mfgDetail_->SetFixedCols(0);
    mfgDetail_->SetTextMatrix(0, 0, nameTitle_);
    for (const auto& r : rows_) {
        const int32_t row = mfg_.AddRow({r.Value}, -1, false);
        mfgDetail_->SetTextMatrix(row, 0, r.Name);
    }
    mfg_.SetIsReadOnly(true);
    mfgDetail_->SetColAlignment(0, kAlignCenterCenter);
    mfgDetail_->SetColAlignment(1, kAlignLeftCenter);
    // The title row is fixed only when there are rows below it, with redraw held off until ReSize
    // has run.
    if (!rows_.empty()) mfgDetail_->SetFixedRows(1);
    FitDetailColumns();
    // The last section stretches, so pixels lost to the integer split in FitDetailColumns still go
    // to the value column.
    mfgDetail_->horizontalHeader()->setStretchLastSection(true);
    mfg_.ReSize();
    mfgDetail_->SetRedraw(true);

    // Save starts disabled after every load; the remark box's final enabled state comes from
    // IsEditRemark, which must be set before Load.
    cmdSave_->setEnabled(false);
    txtRemark_->setEnabled(IsEditRemark);
    loading_ = false;
    if (IsEditRemark) txtRemark_->setFocus(Qt::OtherFocusReason);
}

// An exception from the save becomes status -1 with its message as the error text. The busy
// pointer is scoped to the save alone, so it is gone before an error box appears; Save is then
// disabled whatever the outcome, and the next remark edit enables it again.
void frmDBProperty::SaveRemark() {
    std::string error;
    int32_t st = 0;
    {
        BusyPointer busy;
        try {
            st = props::SaveRemark(target_, FromQ(txtRemark_->toPlainText()), error);
        } catch (const std::exception& e) {
            st = -1;
            error = e.what();
        }
    }
    cmdSave_->setEnabled(false);
    if (st == 0) {
        accept();
        return;
    }
    const std::string title = FromQ(windowTitle());
    // Without an ErrorBox the error is shown as a critical box over this window, titled with the
    // window caption.
    if (ErrorBox)
        ErrorBox(error, title);
    else
        QMessageBox::critical(this, ToQ(title), ToQ(error));
}

std::string frmDBProperty::CopyText() const { return props::PropertyCopyText(nameTitle_, valueTitle_, rows_); }

// When selecting the node gives a nonzero OptStatus no dialog opens; the returned text is shown
// only if the app has a listener. The ErrorBox lambda captures app by reference, which holds
// because the dialog lives only until exec returns here.
void KelvoShowDBProperty(QWidget* parent, DBApp& app, const std::string& nodeKey) {
    props::PropertyTarget target;
    {
        BusyPointer busy;
        const std::string r = props::SelectNode(app, nodeKey);
        if (app.OptStatus() != 0) {
            if (app.Listener()) app.RaiseMsgBox(r, 16, "");
            return;
        }
        target = props::CurrentTarget(app);
        props::PrepareProperties(target);
    }
    frmDBProperty dlg(parent);
    KelvoRetextDialog(&dlg);
    dlg.IsEditRemark = props::IsEditRemark(target);
    if (app.Listener())
        dlg.ErrorBox = [&app](const std::string& prompt, const std::string& title) { app.RaiseMsgBox(prompt, 16, title); };
    dlg.Load(target, KelvoDialogMLText(app));
    dlg.exec();
}

// Splits the viewport 45 to 55: a 400-pixel viewport gives widths 180 and 220. A width of 50 or
// less falls back to 400.
void frmDBProperty::FitDetailColumns() {
    // Before the window is shown the viewport has no real width yet; the
    // show and every resize fit the columns again.
    const int32_t inner = mfgDetail_->viewport()->width() > 50 ? mfgDetail_->viewport()->width() : 400;
    mfgDetail_->SetColWidth(0, inner * 45 / 100);
    mfgDetail_->SetColWidth(1, inner * 55 / 100);
}

void frmDBProperty::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FitDetailColumns();
}

void frmDBProperty::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    FitDetailColumns();
}
