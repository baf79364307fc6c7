/*
 * Swaps Qt's translator for the one matching a language ID, keeping the installed translator so
 * that the next call can remove it.
 */
#include "KelvoQtLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "paxLocale.h"

namespace {
std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> t;
    return t;
}
}  // namespace

std::string KelvoUseQtLanguage(int32_t LangID) {
    auto& installed = Installed();
    // Removed first, so English or a failed load leaves no earlier language active.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const std::string locale = pax::LocaleFromLangID(LangID);
    // Qt's texts are English already.
    if (locale.empty() || locale.rfind("en", 0) == 0) return {};
    auto t = std::make_unique<QTranslator>();
    // "qt_<locale>.qm" is the catalogue of all of Qt's modules' texts.
    if (!t->load(QLocale(QString::fromStdString(locale)), QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return {};
    QCoreApplication::installTranslator(t.get());
    installed = std::move(t);
    return locale;
}
