// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QTranslator>

// The windows' texts and Qt's own in the language of a locale, installed in the application for
// as long as this lives; a language without a translation leaves them in English (whose
// singular and plural forms the application object brings). The program's
// translations are built into it, Qt's come from Qt's translations directory. Make it after the
// application object and before the windows, which take their texts when they are made.
// Interface thread.
class Translations {
public:
    explicit Translations(const QLocale& locale);
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Whether the windows' own texts are translated for the locale.
    bool ProgramTranslated() const { return !program.isEmpty(); }

private:
    // A translator takes itself out of the application when destroyed.
    QTranslator qt;
    QTranslator program;
};
