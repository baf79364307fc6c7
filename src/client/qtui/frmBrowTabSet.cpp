/*
 * Builds and drives the browse-conditions dialog for one table object. Load copies the column
 * list, table name, stored WHERE and ORDER BY texts and the limit settings for the database system
 * into the boxes. OK hands the edited texts back through props::ApplyBrowseConditions and accepts,
 * and Cancel rejects. tab_, dbsType_ and isCancel_ carry state from Load to OK, so Load must run
 * before the dialog is shown; KelvoShowBrowTabSet runs the whole cycle modally.
 */
#include "frmBrowTabSet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DBApp.h"
#include "KelvoDialogs.h"
#include "KelvoRecords.h"
#include "PropertyLogic.h"
#include "QtControls.h"
#include "frmKelvoLogin.h"
#include "paxText.h"

using kelvo::qt::FromQ;
using kelvo::qt::ToQ;
namespace props = kelvo::props;

frmBrowTabSet::frmBrowTabSet(QWidget* parent) : QDialog(parent) {
    setObjectName("frmBrowTabSet");
    setWindowTitle(QString::fromUtf8("设置浏览表内容的条件"));
    lblSelect_ = new QLabel("SELECT", this);
    lblSelect_->setObjectName("lblSelect");
    txtSelect_ = new QLineEdit(this);
    txtSelect_->setObjectName("txtSelect");
    txtSelect_->setReadOnly(true);
    lblFrom_ = new QLabel("FROM", this);
    lblFrom_->setObjectName("lblFrom");
    txtFrom_ = new QLineEdit(this);
    txtFrom_->setObjectName("txtFrom");
    txtFrom_->setReadOnly(true);
    lblWhere_ = new QLabel("WHERE", this);
    lblWhere_->setObjectName("lblWhere");
    txtWhere_ = new QPlainTextEdit(this);
    txtWhere_->setObjectName("txtWhere");
    // Tab moves focus on instead of typing a tab character into the condition text; the ORDER BY
    // box is set the same way.
    txtWhere_->setTabChangesFocus(true);
    lblOrderBy_ = new QLabel("ORDER BY", this);
    lblOrderBy_->setObjectName("lblOrderBy");
    txtOrderBy_ = new QPlainTextEdit(this);
    txtOrderBy_->setObjectName("txtOrderBy");
    txtOrderBy_->setTabChangesFocus(true);
    chkLimit_ = new QCheckBox("TOP", this);
    chkLimit_->setObjectName("chkLimit");
    txtLimit_ = new QLineEdit(this);
    txtLimit_->setObjectName("txtLimit");
    txtLimit_->setEnabled(false);
    cmdOK_ = new QPushButton(QString::fromUtf8("确定"), this);
    cmdOK_->setObjectName("cmdOK");
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(QString::fromUtf8("取消"), this);
    cmdCancel_->setObjectName("cmdCancel");
    cmdCancel_->setAutoDefault(false);
    lblWhere_->setBuddy(txtWhere_);
    lblOrderBy_->setBuddy(txtOrderBy_);

    auto* grid = new QGridLayout;
    grid->addWidget(lblSelect_, 0, 0, Qt::AlignTop);
    grid->addWidget(txtSelect_, 0, 1);
    grid->addWidget(lblFrom_, 1, 0, Qt::AlignTop);
    grid->addWidget(txtFrom_, 1, 1);
    grid->addWidget(lblWhere_, 2, 0, Qt::AlignTop);
    grid->addWidget(txtWhere_, 2, 1);
    grid->addWidget(lblOrderBy_, 3, 0, Qt::AlignTop);
    grid->addWidget(txtOrderBy_, 3, 1);
    auto* limit = new QHBoxLayout;
    limit->addWidget(txtLimit_);
    limit->addStretch(1);
    grid->addWidget(chkLimit_, 4, 0);
    grid->addLayout(limit, 4, 1);
    // Only the WHERE and ORDER BY rows stretch, so extra height goes to the two editable boxes.
    grid->setRowStretch(2, 1);
    grid->setRowStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    resize(460, 360);

    // Checking enables the count box and moves focus there so the number can be typed at once;
    // unchecking only disables it and keeps its text.
    connect(chkLimit_, &QCheckBox::toggled, this, [this](bool on) {
        txtLimit_->setEnabled(on);
        if (on) txtLimit_->setFocus(Qt::OtherFocusReason);
    });
    connect(cmdOK_, &QPushButton::clicked, this, [this] { OK(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { Cancel(); });
}

void frmBrowTabSet::Load(const std::shared_ptr<TabItem>& Tab, int32_t DBSType) {
    tab_ = Tab;
    dbsType_ = DBSType;
    // Without a table only the limit controls are hidden; the other boxes stay empty and tab_
    // stays null, so OK stores nothing.
    if (!Tab) {
        chkLimit_->setVisible(false);
        txtLimit_->setVisible(false);
        return;
    }
    const props::LimitInfo l = props::BrowseLimitOf(DBSType);
    chkLimit_->setVisible(l.Visible);
    txtLimit_->setVisible(l.Visible);
    if (l.Visible) {
        chkLimit_->setText(ToQ(l.Caption));
        // The default goes in only when the box is empty, so a count already in the box survives a
        // second Load.
        if (txtLimit_->text().isEmpty()) txtLimit_->setText(ToQ(l.Default));
    }
    // Synced here because the toggled handler fires only when the check state changes, not for its
    // starting value.
    txtLimit_->setEnabled(chkLimit_->isChecked());
    if (!Tab->ColItems()) Tab->SetColItems(std::make_shared<ColItems>());
    txtSelect_->setText(ToQ(props::BrowseSelectList(*Tab)));
    txtFrom_->setText(ToQ(Tab->TabName));
    // The conditions as kept; a line break added after a closing comment
    // is not the user's.
    txtWhere_->setPlainText(ToQ(pax::TrimWhite(Tab->Where)));
    txtOrderBy_->setPlainText(ToQ(pax::TrimWhite(Tab->OrderBy)));
    cmdOK_->setFocus(Qt::OtherFocusReason);
}

void frmBrowTabSet::OK() {
    isCancel_ = false;
    // isHidden reflects the setVisible(false) from Load whether or not the window is on screen, so
    // a hidden limit is never passed as on even if its box was ticked.
    if (tab_)
        props::ApplyBrowseConditions(*tab_, dbsType_, FromQ(txtWhere_->toPlainText()),
                                     FromQ(txtOrderBy_->toPlainText()),
                                     !chkLimit_->isHidden() && chkLimit_->isChecked(), FromQ(txtLimit_->text()));
    accept();
}

void frmBrowTabSet::Cancel() {
    isCancel_ = true;
    reject();
}

// Returns true only when OK closed the dialog; Escape or the close box end it through reject
// without calling Cancel, and isCancel_ keeps its starting value true. The database system type is
// 0 when there is no table.
bool KelvoShowBrowTabSet(QWidget* parent, DBApp& app, const std::shared_ptr<TabItem>& tab) {
    (void)app;
    frmBrowTabSet dlg(parent);
    KelvoRetextDialog(&dlg);
    dlg.Load(tab, tab ? tab->DBSType() : 0);
    dlg.exec();
    return !dlg.IsCancel();
}
