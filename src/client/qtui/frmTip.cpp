/*
 * Shows one tip at a time in a word-wrapped label, with buttons that move a TipCursor forward or
 * back and a check box that starts as the caller's start-up setting; every move re-reads the
 * cursor's current tip into the label.
 */
#include "frmTip.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "QtControls.h"

using kelvo::qt::ToQ;

// The tips and the random flag go straight into the cursor. The initial check state is kept apart
// so that IsShowTipsChanged can compare the box's final state against it.
frmTip::frmTip(std::vector<std::string> tips, bool IsRandom, bool IsShowTips, QWidget* parent)
    : QDialog(parent), cursor_(std::move(tips), IsRandom), initialShow_(IsShowTips) {
    setObjectName("frmTip");
    setWindowTitle(QString::fromUtf8("每日提示"));
    lblTip_ = new QLabel(this);
    lblTip_->setObjectName("lblTip");
    lblTip_->setWordWrap(true);
    lblTip_->setMinimumSize(360, 120);
    lblTip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Tips are shown as plain text, so any markup in a tip appears literally rather than being
    // rendered.
    lblTip_->setTextFormat(Qt::PlainText);
    lblTip_->setFrameShape(QFrame::StyledPanel);
    lblTip_->setMargin(10);
    chkShowTips_ = new QCheckBox(QString::fromUtf8("在启动时显示提示(&S)"), this);
    chkShowTips_->setObjectName("chkShowTips");
    chkShowTips_->setChecked(IsShowTips);
    cmdPrevTip_ = new QPushButton(QString::fromUtf8("上一条提示(&P)"), this);
    cmdPrevTip_->setObjectName("cmdPrevTip");
    cmdNextTip_ = new QPushButton(QString::fromUtf8("下一条提示(&N)"), this);
    cmdNextTip_->setObjectName("cmdNextTip");
    cmdOK_ = new QPushButton(QString::fromUtf8("确定"), this);
    cmdOK_->setObjectName("cmdOK");
    cmdOK_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkShowTips_);
    buttons->addStretch(1);
    buttons->addWidget(cmdPrevTip_);
    buttons->addWidget(cmdNextTip_);
    buttons->addWidget(cmdOK_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTip_, 1);
    layout->addLayout(buttons);

    connect(cmdNextTip_, &QPushButton::clicked, this, [this] { NextTip(); });
    connect(cmdPrevTip_, &QPushButton::clicked, this, [this] { PrevTip(); });
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
    // Fills the label at construction, so the dialog opens on the cursor's starting tip without
    // the user pressing a button.
    ShowTip();
}

bool frmTip::IsShowTips() const { return chkShowTips_->isChecked(); }

// Moving and showing go together; the order in which tips are picked is left entirely to
// TipCursor.
void frmTip::NextTip() {
    cursor_.Next();
    ShowTip();
}

void frmTip::PrevTip() {
    cursor_.Prev();
    ShowTip();
}

void frmTip::ShowTip() { lblTip_->setText(ToQ(cursor_.Current())); }
