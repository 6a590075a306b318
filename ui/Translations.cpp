// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

Translations::Translations(const QLocale& locale)
{
    const QString separator = QStringLiteral("_");
    if (qt.load(locale, QStringLiteral("qtbase"), separator, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
    // English is the source language: its file holds only singular and plural forms.
    if (locale.language() != QLocale::English && program.load(locale, QStringLiteral("oxtarel-quorvath"), separator, QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&program);
}
