// Files handed to the desktop: its viewer for the file's kind (a web
// browser for an HTML guide, a help viewer for a compiled help file).
#pragma once

#include <QString>
#include <functional>

// Opens the file with xdg-open: the file as one argument and no shell, its
// absolute path so that it never reads as an option. False when the file
// is missing or the viewer did not start; startFailed, when given, is told
// the absolute path in the latter case (the caller says so in its own box).
bool KelvoOpenWithDesktop(const QString& path, const std::function<void(const QString& file)>& startFailed = {});
