// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology learns of the windows, and that they work from the keyboard alone.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QMenu>
#include <QMenuBar>

#include "UiFixture.h"
#include "ui/Analysis.h"

namespace {

QString Text(QObject* object, QAccessible::Text kind)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(kind) : QStringLiteral("(not accessible)");
}

// The names in the tree of accessible objects below this one, the tabs' apart from the rest.
void CollectNames(QAccessibleInterface* accessible, QStringList& tabs, QStringList& others)
{
    for (int child = 0; child < accessible->childCount(); ++child) {
        QAccessibleInterface* item = accessible->child(child);
        if (!item)
            continue;
        (item->role() == QAccessible::PageTab ? tabs : others) << item->text(QAccessible::Name);
        CollectNames(item, tabs, others);
    }
}

}  // namespace

class AccessibilityTest : public UiFixture {
    Q_OBJECT
private slots:
    void init()
    {
        StartProgram();
        fake.SetDevices({{"Keys"}});
    }
    void cleanup() { EndProgram(); }

    void cellsTellTheirVelocityAndWhetherItWasHit()
    {
        QCOMPARE(Text(Cell("V6A"), QAccessible::Name), QStringLiteral("Velocity 106 (hexadecimal 6A)"));
        QCOMPARE(Text(Cell("V00"), QAccessible::Name), QStringLiteral("Note off"));
        QCOMPARE(Text(Cell("V6A"), QAccessible::Description), QStringLiteral("not hit"));

        OpenInput(0);
        Play({0x006A3C90});
        QTRY_COMPARE(Text(Cell("V6A"), QAccessible::Description), QStringLiteral("hit"));
        QCOMPARE(Text(Cell("V00"), QAccessible::Description), QStringLiteral("not hit"));

        MenuItem("mnuClearData")->trigger();
        QCOMPARE(Text(Cell("V6A"), QAccessible::Description), QStringLiteral("not hit"));
    }

    void gaugeTellsItsValue()
    {
        QCOMPARE(Text(Gauge1(), QAccessible::Name), QStringLiteral("Last Note ON Velocity:"));
        OpenInput(0);
        Play({0x00503C90});
        QTRY_COMPARE(Gauge1()->value(), 0x50);
        QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(Gauge1())->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 0x50);
        QCOMPARE(value->maximumValue().toInt(), 127);
    }

    // The analysis window tells of every view, also those on the tabs out of sight: a tab and a
    // page named as the view, and the view's own named parts.
    void analysisWindowTellsOfEveryView()
    {
        MenuItem("mnuEventLog")->trigger();
        TfrmAnalysis* analysis = frmMain->AnalysisWindow();
        QVERIFY(QTest::qWaitForWindowExposed(analysis));
        QCOMPARE(Text(analysis, QAccessible::Name), QStringLiteral("Analysis"));
        QStringList tabs;
        QStringList others;
        CollectNames(QAccessible::queryAccessibleInterface(analysis), tabs, others);
        const QStringList views = {"Velocity Histogram", "Key Velocities", "Event Log"};
        QCOMPARE(tabs, views);
        for (const QString& name : views + QStringList{"Hits per velocity", "Keyboard", "Keys", "Possible crosstalk", "Events",
                                                      "Key", "Double-trigger window"})
            QVERIFY2(others.contains(name), qPrintable(name));
    }

    // Alt reaches the menu bar, the arrows and Enter choose a command, and the dialog answers
    // to the keyboard: the whole way to an open input without the mouse.
    void menusAndDialogWorkFromTheKeyboard()
    {
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        WhenModal<TInterfaceForm>([](TInterfaceForm*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });

        QTest::keyClick(frmMain, Qt::Key_Alt);
        QTest::keyClick(frmMain->menuBar(), Qt::Key_Down);
        auto* menu = frmMain->findChild<QMenu*>(QStringLiteral("MENU"));
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_Return);  // the first item: Select/Open MIDI IN

        QTRY_VERIFY(MidiInIsOpen());
        QCOMPARE(frmMain->PanelText(0), QStringLiteral("MIDI In: Keys"));
    }
};

QUORVATH_UI_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
