/*
 * Opens an existing file with xdg-open started detached, handing its absolute path to startFailed
 * when the start fails.
 */
#include "KelvoDesktop.h"

#include <QFileInfo>
#include <QProcess>

bool KelvoOpenWithDesktop(const QString& path, const std::function<void(const QString& file)>& startFailed) {
    const QFileInfo fi(path);
    if (!fi.exists()) return false;
    if (QProcess::startDetached("xdg-open", {fi.absoluteFilePath()})) return true;
    if (startFailed) startFailed(fi.absoluteFilePath());
    return false;
}
