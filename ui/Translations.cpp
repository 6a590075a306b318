// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

// Loads Qt's texts and the program's separately, so either may be missing; the program's
// translator is installed last and is therefore searched first.
Translations::Translations(const QLocale& locale)
{
    const QString separator = QStringLiteral("_");
    if (qt.load(locale, QStringLiteral("qtbase"), separator, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
    if (program.load(locale, QStringLiteral("oxtarel-quorvath"), separator, QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&program);
}
