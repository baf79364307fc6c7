/*
 * Shows a QMessageBox built from the flag word described in KelvoMsgBox.h, then hands the keyboard
 * back to the parent's window.
 */
#include "KelvoMsgBox.h"

#include <QMessageBox>

#include "QtControls.h"

void KelvoReactivate(QWidget* parent) {
    if (parent && parent->window()->isVisible()) parent->window()->activateWindow();
}

int KelvoMsgBox(QWidget* parent, const std::string& prompt, int buttons, const std::string& title) {
    // Declared before box, so it runs after the box is destroyed, on every return path.
    struct Again {
        QWidget* parent;
        ~Again() { KelvoReactivate(parent); }
    } again{parent};
    QMessageBox box(parent);
    box.setWindowTitle(kelvo::qt::ToQ(title));
    box.setText(kelvo::qt::ToQ(prompt));
    box.setTextFormat(Qt::PlainText);
    const int icon = buttons & 0x70;
    box.setIcon(icon == 16   ? QMessageBox::Critical
                : icon == 32 ? QMessageBox::Question
                : icon == 48 ? QMessageBox::Warning
                : icon == 64 ? QMessageBox::Information
                             : QMessageBox::NoIcon);
    if ((buttons & 7) == 4) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // With kDeleteBoxFlags 308: 308&7 is 4, giving Yes/No; 308&0x70 is 48, a warning;
        // 308&0x300 is 256, so No is preselected.
        box.setDefaultButton((buttons & 0x300) == 256 ? QMessageBox::No : QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? 6 : 7;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return 1;
}
