/*
 * Builds the about dialog: an icon beside a bold title in a header row, a read-only licence box
 * that takes the spare height, and an OK button that accepts. SetTexts fills the caption, title
 * and body after construction, and TitleText and BodyText read back what the widgets show.
 */
#include "frmAbout.h"

#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "QtControls.h"

using kelvo::qt::ToQ;

frmAbout::frmAbout(const QIcon& logo, QWidget* parent) : QDialog(parent) {
    setObjectName("frmAbout");
    lblTitle_ = new QLabel(this);
    lblTitle_->setObjectName("lblTitle");
    // Plain-text format keeps markup-like characters in the product name from being read as rich
    // text.
    lblTitle_->setTextFormat(Qt::PlainText);
    QFont f = lblTitle_->font();
    f.setBold(true);
    lblTitle_->setFont(f);
    txtLicense_ = new QPlainTextEdit(this);
    txtLicense_->setObjectName("txtLicense");
    txtLicense_->setReadOnly(true);
    cmdOK_ = new QPushButton(QString::fromUtf8("确定"), this);
    cmdOK_->setObjectName("cmdOK");
    cmdOK_->setDefault(true);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(logo.pixmap(QSize(48, 48), devicePixelRatioF()));

    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel);
    head->addWidget(lblTitle_, 1);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(cmdOK_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(txtLicense_, 1);
    layout->addLayout(foot);
    resize(480, 360);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
}

void frmAbout::SetTexts(const Texts& t) {
    setWindowTitle(ToQ(t.ProductName + " " + t.About));
    lblTitle_->setText(ToQ(t.ProductName + "\n" + t.Version + ":" + t.VersionNumber));
    std::string body = t.License;
    // The blank-line separator goes in only when both parts are non-empty; with no licence the
    // body is just the thanks, without leading blank lines.
    if (!body.empty() && !t.Thanks.empty()) body += "\n\n";
    body += t.Thanks;
    txtLicense_->setPlainText(ToQ(body));
}

QString frmAbout::TitleText() const { return lblTitle_->text(); }
QString frmAbout::BodyText() const { return txtLicense_->toPlainText(); }
