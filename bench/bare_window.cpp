// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of the program's start-up in the performance report: a bare Qt main window of the
// size of the program's, started the same way. With --label it shows one line of text, which
// is what it takes to load the fonts.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(666, 343);
    if (QApplication::arguments().contains(QStringLiteral("--label")))
        window.setCentralWidget(new QLabel(QStringLiteral("MIDI In: None (please select)")));
    window.show();
    return application.exec();
}
