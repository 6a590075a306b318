// SPDX-License-Identifier: GPL-3.0-or-later
// The input selection dialog: what each show lists, and what OK, Cancel, Enter and Esc do.
#include <QLineEdit>

#include "UiFixture.h"

namespace {

// Runs the input selection dialog against a fake list of devices and checks its entries, its
// buttons and the index left in selectedMidiIn. The dialog's exec() blocks until it is answered,
// so the checks are passed to ShowDialog as a function that runs while it is up. Devices are set
// before a show, since each show lists them afresh. The dialog object lives on between shows
// within a test, so a test can show it several times to see what carries over.
QStringList Entries()
{
    QStringList entries;
    for (int i = 0; i < UiFixture::ComboBox1()->count(); ++i)
        entries << UiFixture::ComboBox1()->itemText(i);
    return entries;
}

// Names count from zero, so the tenth device is "Device 9".
std::vector<platform::FakeMidiInService::Device> Named(int count)
{
    std::vector<platform::FakeMidiInService::Device> devices;
    for (int i = 0; i < count; ++i)
        devices.push_back({"Device " + std::to_string(i)});
    return devices;
}

}  // namespace

class SelectionDialogTest : public UiFixture {
    Q_OBJECT
private:
    // Shows the dialog, runs the checks while it is up, then answers it with Cancel unless
    // the checks closed it; returns the dialog's result.
    int ShowDialog(const std::function<void()>& whileShown)
    {
        // Must be set up before exec(), which does not return until the dialog closes.
        WhenModal<TInterfaceForm>([whileShown](TInterfaceForm* dialog) {
            whileShown();
            // A failed check returns only from whileShown, so the dialog is still closed here and
            // exec() cannot hang. If the checks already closed it, a second answer would replace
            // the result, turning Accepted into Rejected.
            if (dialog->isVisible())
                dialog->reject();
        });
        return InterfaceForm->exec();
    }

    static void ExpectNoDevicesEntry()
    {
        QCOMPARE(Entries(), QStringList{QStringLiteral("No MIDI interfaces found")});
        // The message is an item of the list but not the selected one: index -1 means no device,
        // and the text shows only because the box is editable.
        QCOMPARE(ComboBox1()->currentIndex(), -1);
        QCOMPARE(ComboBox1()->currentText(), QStringLiteral("No MIDI interfaces found"));
    }

private slots:
    // Starting afresh for each test matters: whether OK is enabled carries over from one show to
    // the next.
    void init() { StartProgram(); }
    void cleanup() { EndProgram(); }

    void looksAsDesigned()
    {
        QCOMPARE(InterfaceForm->windowTitle(), QStringLiteral("Choose MIDI Interface"));
        QCOMPARE(InterfaceForm->size(), QSize(266, 197));
        QCOMPARE(InterfaceForm->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("Select a MIDI interface from the list. "));
        QCOMPARE(InterfaceForm->findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("MIDI Input Devices: "));
        QCOMPARE(Button("btnOK")->text(), QStringLiteral("OK"));
        QCOMPARE(Button("btnCancel")->text(), QStringLiteral("Cancel"));
        QVERIFY(!Button("btnOK")->icon().pixmap(16).isNull());
        QVERIFY(!Button("btnCancel")->icon().pixmap(16).isNull());
        QVERIFY(ComboBox1()->isEditable());
        QVERIFY(!Button("btnOK")->isEnabled());
        // Tab order: OK, Cancel, list.
        QCOMPARE(Button("btnOK")->nextInFocusChain(), Button("btnCancel"));
    }

    void okStoresTheChosenEntry_data()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 1;
        QTest::newRow("third") << 2;
    }
    void okStoresTheChosenEntry()
    {
        QFETCH(int, entry);
        fake.SetDevices({{"Keys"}, {"Pads"}, {"Wind"}});
        const int result = ShowDialog([entry] {
            QCOMPARE(Entries(), (QStringList{"Keys", "Pads", "Wind"}));
            // The first device is preselected, so OK can be pressed without touching the list.
            QCOMPARE(ComboBox1()->currentIndex(), 0);
            QCOMPARE(ComboBox1()->currentText(), QStringLiteral("Keys"));
            QVERIFY(Button("btnOK")->isEnabled());
            ComboBox1()->setCurrentIndex(entry);
            Button("btnOK")->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(selectedMidiIn, entry);
    }

    void noDeviceOnTheFirstShowLeavesOkDisabledAndEnterDoesNothing()
    {
        fake.SetDevices({});
        const int result = ShowDialog([] {
            ExpectNoDevicesEntry();
            QVERIFY(!Button("btnOK")->isEnabled());
            // Return goes to whatever has the focus and keypad Enter to the dialog itself; neither
            // may close it while OK is disabled. Escape then must.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(InterfaceForm, Qt::Key_Enter);
            QVERIFY(InterfaceForm->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!InterfaceForm->isVisible());
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(selectedMidiIn, -1);
    }

    void enterPressesOkWhileItIsEnabled()
    {
        fake.SetDevices({{"Keys"}, {"Pads"}});
        const int result = ShowDialog([] {
            ComboBox1()->setCurrentIndex(1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(selectedMidiIn, 1);
    }

    void anUnreadableFirstDeviceListsNoneAndKeepsOkAsItWas()
    {
        // The false marks a device whose name cannot be read. When it is the first, the readable
        // one after it is not listed either.
        fake.SetDevices({{"Keys", false}, {"Pads"}});
        ShowDialog([] {
            ExpectNoDevicesEntry();
            QVERIFY(!Button("btnOK")->isEnabled());
        });

        fake.SetDevices({{"Keys"}});
        ShowDialog([] { QVERIFY(Button("btnOK")->isEnabled()); });

        fake.SetDevices({{"Keys", false}, {"Pads"}});
        ShowDialog([] {
            ExpectNoDevicesEntry();
            // The same devices as in the first show, but OK is enabled now because the show in
            // between enabled it; an empty list leaves the button alone.
            QVERIFY(Button("btnOK")->isEnabled());
        });
    }

    void devicesAfterAnUnreadableOneAppearWithEmptyNames()
    {
        fake.SetDevices({{"Keys"}, {"Pads", false}, {"Wind"}});
        // Once Pads fails, Wind gets an empty name too although it is readable. Both still take up
        // an entry, so an entry's index remains the device's index.
        ShowDialog([] { QCOMPARE(Entries(), (QStringList{"Keys", "", ""})); });
    }

    // A name cannot pass for another one: invisible and steering characters show as '?', and
    // names equal after the cut end in a mark, the first keeping its name.
    void entriesThatWouldLookAlikeAreToldApart_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("right-to-left override")
            << QStringList{QStringLiteral("evil\u202EFED.exe:out")} << QStringList{QStringLiteral("evil?FED.exe:out")};
        // Two different invisible characters both become '?', which makes the names equal, so the
        // second gets a mark. In the next row only one name has such a character, so the results
        // differ and need none.
        QTest::newRow("bidirectional isolate and mark")
            << QStringList{QStringLiteral("Keys\u2067:out"), QStringLiteral("Keys\u200F:out")}
            << QStringList{QStringLiteral("Keys?:out"), QStringLiteral("Keys?:out~2")};
        QTest::newRow("zero-width space")
            << QStringList{QStringLiteral("Keys:out"), QStringLiteral("Keys\u200B:out")}
            << QStringList{QStringLiteral("Keys:out"), QStringLiteral("Keys?:out")};
        QTest::newRow("word joiner and byte order mark")
            << QStringList{QStringLiteral("\uFEFFKeys:out"), QStringLiteral("Keys:\u2060out")}
            << QStringList{QStringLiteral("?Keys:out"), QStringLiteral("Keys:?out")};
        // These are 32 characters, so the letter added to each name is the 33rd and is lost in the
        // cut to 31. The mark has to fit as well: 29 characters plus "~2" make 31 again. Pads in
        // between does not use up a number.
        const QString head = QStringLiteral("Synth:Very Long Instrument Name ");
        QTest::newRow("equal after the cut")
            << QStringList{head + QStringLiteral("A"), QStringLiteral("Pads"), head + QStringLiteral("B"), head + QStringLiteral("C")}
            << QStringList{head.left(31), QStringLiteral("Pads"), head.left(29) + QStringLiteral("~2"),
                           head.left(29) + QStringLiteral("~3")};
    }
    void entriesThatWouldLookAlikeAreToldApart()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, entries);
        std::vector<platform::FakeMidiInService::Device> devices;
        for (const QString& name : names)
            devices.push_back({name.toStdString()});
        fake.SetDevices(devices);
        // The last entry is the one with the highest mark in the rows that have marks, so choosing
        // it shows that a changed name still leads to its own device.
        const int last = static_cast<int>(names.size()) - 1;
        ShowDialog([&entries, last] {
            QCOMPARE(Entries(), entries);
            ComboBox1()->setCurrentIndex(last);
            Button("btnOK")->click();
        });
        QCOMPARE(selectedMidiIn, last);

        // The full name stays the one that opens: the last entry opens the last device.
        QCOMPARE(OpenMidiIn(), 0);
        QCOMPARE(fake.OpenedDevice(), static_cast<unsigned>(last));
    }

    void listsAtMostTenOfTwelve()
    {
        fake.SetDevices(Named(12));
        ShowDialog([] {
            QCOMPARE(Entries().size(), 10);
            // The first ten are kept and the last two dropped.
            QCOMPARE(Entries().last(), QStringLiteral("Device 9"));
        });
    }

    void everyShowListsTheDevicesOfThatMoment()
    {
        fake.SetDevices({{"Keys"}, {"Pads"}, {"Wind"}});
        ShowDialog([] { QCOMPARE(Entries().size(), 3); });
        fake.SetDevices({{"Keys"}, {"Wind"}});  // Pads unplugged
        // The list is replaced, not added to, and Wind moves up from index 2 to 1.
        ShowDialog([] { QCOMPARE(Entries(), (QStringList{"Keys", "Wind"})); });
    }

    void typedTextSelectsOnlyAnEntryItNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");
        QTest::newRow("an entry's name") << QStringLiteral("Pads") << 1;
        // "Pa" begins "Pads", so this row shows that a prefix is not enough to select an entry.
        QTest::newRow("no entry's name") << QStringLiteral("Pa") << -1;
    }
    void typedTextSelectsOnlyAnEntryItNames()
    {
        QFETCH(QString, typed);
        QFETCH(int, index);
        fake.SetDevices({{"Keys"}, {"Pads"}});
        ShowDialog([typed] {
            // Selects the preselected name so that typing replaces it instead of adding to it.
            ComboBox1()->lineEdit()->selectAll();
            QTest::keyClicks(ComboBox1()->lineEdit(), typed);
            Button("btnOK")->click();
        });
        QCOMPARE(selectedMidiIn, index);
        // The typed text has to stay as it is; completing "Pa" to "Pads" would fail here.
        QCOMPARE(ComboBox1()->currentText(), typed);
    }

    void firstShownOverTheMainWindowThenWhereItWasLeft()
    {
        fake.SetDevices({{"Keys"}});
        QPoint moved;
        ShowDialog([&moved] {
            // Allows a few pixels, since halving odd sizes rounds the centres.
            QVERIFY((InterfaceForm->frameGeometry().center() - frmMain->frameGeometry().center()).manhattanLength() < 4);
            // The offset takes the dialog well off centre, so a second show that centred it again
            // would not match. The position is captured by reference because it is set in the
            // first show and read in the second.
            moved = InterfaceForm->pos() + QPoint(40, 30);
            InterfaceForm->move(moved);
        });
        ShowDialog([&moved] { QCOMPARE(InterfaceForm->pos(), moved); });
    }
};

QUORVATH_UI_TEST_MAIN(SelectionDialogTest)
#include "selection_dialog_test.moc"
