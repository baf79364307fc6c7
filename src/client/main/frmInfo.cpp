/*
 * Builds two small dialogs: frmTip, which shows one tip at a time from a list it owns, and
 * frmAbout, which shows a caption, a title line with the tree's root image and a read-only license
 * text. In frmTip the constructor draws a random start index and calls NextTip. NextTip and
 * PrevTip move index_ round the list with wrap-around and then have ShowTip write that tip to the
 * label. The check box's state is read back through IsShowTips, and initialShow_ keeps its
 * starting value for the comparison. Both dialogs close through accept when OK is pressed.
 */
#include "frmInfo.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "KelvoIcons.h"
#include "QtControls.h"
#include "paxFile.h"

using kelvo::qt::ToQ;

frmTip::frmTip(std::vector<std::string> tips, bool IsShowTips, QWidget* parent)
    : QDialog(parent), tips_(std::move(tips)), initialShow_(IsShowTips) {
    setObjectName("frmTip");
    setWindowTitle(QStringLiteral("每日提示"));
    lblTip_ = new QLabel(this);
    lblTip_->setObjectName("lblTip");
    lblTip_->setWordWrap(true);
    lblTip_->setMinimumSize(360, 120);
    lblTip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so a tip holding markup characters shows them as written instead of being read
    // as rich text.
    lblTip_->setTextFormat(Qt::PlainText);
    lblTip_->setFrameShape(QFrame::StyledPanel);
    lblTip_->setMargin(10);
    chkShowTips_ = new QCheckBox(QStringLiteral("在启动时显示提示(&S)"), this);
    chkShowTips_->setObjectName("chkShowTips");
    chkShowTips_->setChecked(IsShowTips);
    auto* prev = new QPushButton(QStringLiteral("上一条提示(&P)"), this);
    prev->setObjectName("cmdPrevTip");
    auto* next = new QPushButton(QStringLiteral("下一条提示(&N)"), this);
    next->setObjectName("cmdNextTip");
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkShowTips_);
    buttons->addStretch(1);
    buttons->addWidget(prev);
    buttons->addWidget(next);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTip_, 1);
    layout->addLayout(buttons);

    connect(next, &QPushButton::clicked, this, [this] { NextTip(); });
    connect(prev, &QPushButton::clicked, this, [this] { PrevTip(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (!tips_.empty()) {
        // The number drawn for 1 and the tip count is lowered by one to index tips_, and NextTip
        // then steps past it: with 5 tips a draw of 3 sets index_ to 2 and shows tips_[3]. With no
        // tips index_ stays 0 and the label stays empty.
        index_ = static_cast<std::size_t>(pax::GetRandNum(1, static_cast<int32_t>(tips_.size())) - 1);
        NextTip();
    }
}

bool frmTip::IsShowTips() const { return chkShowTips_->isChecked(); }

void frmTip::NextTip() {
    if (tips_.empty()) return;
    // Wraps at the end: with 5 tips, index 4 goes to 0.
    index_ = (index_ + 1) % tips_.size();
    ShowTip();
}

void frmTip::PrevTip() {
    if (tips_.empty()) return;
    // The count is added before one is taken away, so the unsigned index never drops below zero:
    // index 0 with 5 tips gives (0 + 5 - 1) % 5 = 4.
    index_ = (index_ + tips_.size() - 1) % tips_.size();
    ShowTip();
}

// Reached only through NextTip and PrevTip, after their empty-list checks, so index_ is always
// within tips_.
void frmTip::ShowTip() { lblTip_->setText(ToQ(tips_[index_])); }

frmAbout::frmAbout(const std::string& caption, const std::string& title, const std::string& license, QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmAbout");
    setWindowTitle(ToQ(caption));
    auto* logo = new QLabel(this);
    // The logo is drawn at 48 by 48 and scaled by the device pixel ratio, so it stays sharp on
    // high-density screens.
    logo->setPixmap(kelvo::qt::TreeImage("Root1").pixmap(QSize(48, 48), devicePixelRatioF()));
    lblTitle_ = new QLabel(ToQ(title), this);
    lblTitle_->setObjectName("lblTitle");
    lblTitle_->setTextFormat(Qt::PlainText);
    txtLicense_ = new QPlainTextEdit(this);
    txtLicense_->setObjectName("txtLicense");
    txtLicense_->setReadOnly(true);
    txtLicense_->setPlainText(ToQ(license));
    txtLicense_->setMinimumSize(460, 220);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* head = new QHBoxLayout;
    head->addWidget(logo);
    head->addWidget(lblTitle_, 1);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(txtLicense_, 1);
    layout->addLayout(foot);
}
