// The about window of both programs: product name and version, the licence
// text and the acknowledgements.
#pragma once

#include <QDialog>
#include <string>

class QIcon;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmAbout : public QDialog {
public:
    // Texts as the dictionary gives them.
    struct Texts {
        std::string ProductName, About, Version, VersionNumber, License, Thanks;
    };
    // logo: the program's own picture.
    explicit frmAbout(const QIcon& logo, QWidget* parent = nullptr);
    // Caption, title and body from the texts (after the dictionary).
    void SetTexts(const Texts& t);

    QString TitleText() const;
    QString BodyText() const;

private:
    QLabel* lblTitle_;
    QPlainTextEdit* txtLicense_;
    QPushButton* cmdOK_;
};
