// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Interface.h"

#include <QLineEdit>
#include <algorithm>
#include <QShowEvent>

#include "capture/MidiIn.h"
#include "ui/Appearance.h"
#include "ui/ButtonCaption.h"
#include "ui/TitleBarRoom.h"

// Fills an editable combo box with the names of the MIDI inputs and keeps the position of the
// chosen one in selectedMidiIn. Showing the dialog leads through showEvent to FormShow, which
// scans and refills the list in device order, so that an entry's index is also its index in
// midiInDevices. Typed text moves the current index as it is entered, and OK stores that index,
// not the text.
TInterfaceForm* InterfaceForm = nullptr;

TInterfaceForm::TInterfaceForm(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    setFont(SansFont(11));
    setFixedSize(size());
    WidenToFitText(ui.Label1);
    WidenToFitText(ui.Label2);
    FitCaptionAndGlyph(ui.btnOK, QPixmap(QStringLiteral(":/glyphs/ok.png")), ui.btnOK->text());
    FitCaptionAndGlyph(ui.btnCancel, QPixmap(QStringLiteral(":/glyphs/cancel.png")),
                       tr("Cancel", "shorter, where the caption and its glyph do not fit the button"));
    // The default completer of an editable combo box would extend what is typed to an entry's
    // name, and so select entries the user did not name in full.
    ui.ComboBox1->setCompleter(nullptr);

    connect(ui.btnOK, &QPushButton::clicked, this, &TInterfaceForm::btnOKClick);
    connect(ui.btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited comes only from the user's typing, so the setEditText in the slot does not call
    // it again.
    connect(ui.ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &TInterfaceForm::SelectEntryMatchingText);
}

QString TInterfaceForm::CurrentEntryText() const
{
    const int index = ui.ComboBox1->currentIndex();
    return index < 0 ? QString() : ui.ComboBox1->itemText(index);
}

void TInterfaceForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising: the
    // list and its selection stay.
    if (event->spontaneous())
        return;
    // Centred over the main window the first time, and where the user left it after that.
    if (!shownBefore) {
        shownBefore = true;
        // QDialog::showEvent places the dialog only while this attribute is unset and clears it
        // afterwards, so it must be set after that call.
        setAttribute(Qt::WA_Moved);
    }
    FormShow();
    MakeRoomForTitle(this);
}

void TInterfaceForm::FormShow()
{
    ui.ComboBox1->clear();
    ui.ComboBox1->clearEditText();

    const int devices = ListMidiInDevices();
    if (devices == 0) {
        const QString none = tr("No MIDI interfaces found");
        ui.ComboBox1->addItem(none);
        // The first item added to an empty combo box becomes current. Deselecting it keeps the
        // notice from counting as a device, but also empties the edit field, so the text is set
        // afterwards.
        ui.ComboBox1->setCurrentIndex(-1);
        ui.ComboBox1->setEditText(none);
        return;
    }

    const int listed = static_cast<int>(std::min<std::uint32_t>(midiInDeviceCount, MaxMidiInDevices));
    for (int device = 0; device < listed; ++device)
        ui.ComboBox1->addItem(QString::fromUtf8(midiInDevices[device].name));
    ui.ComboBox1->setCurrentIndex(0);
    ui.btnOK->setEnabled(true);
}

void TInterfaceForm::btnOKClick()
{
    selectedMidiIn = ui.ComboBox1->currentIndex();
    accept();
}

// A typed text selects the entry it names exactly, and no entry otherwise.
void TInterfaceForm::SelectEntryMatchingText(const QString& text)
{
    const int cursor = ui.ComboBox1->lineEdit()->cursorPosition();
    // An unmatched text gives -1: with an entry "Piano", "Pian" selects nothing and the final "o"
    // selects it. Changing the index rewrites the edit field, hence the text and cursor are put
    // back below.
    ui.ComboBox1->setCurrentIndex(ui.ComboBox1->findText(text, Qt::MatchExactly));
    ui.ComboBox1->setEditText(text);
    ui.ComboBox1->lineEdit()->setCursorPosition(cursor);
}
