// SPDX-License-Identifier: GPL-3.0-or-later
// The windows at any scale factor (run with QT_SCALE_FACTOR 1 and 2) and in any language (run
// with QUORVATH_TEST_LANGUAGE, e.g. de_DE): their designed sizes in device-independent pixels,
// drawn at the screen's density, with no caption cut off.
#include <QAbstractButton>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <functional>
#include <memory>

#include "UiFixture.h"
#include "ui/Analysis.h"
#include "ui/Appearance.h"
#include "ui/ButtonCaption.h"
#include "ui/EventLog.h"
#include "ui/Histogram.h"
#include "ui/Keys.h"
#include "ui/Translations.h"
#include "ui/VelocityCell.h"

class AppearanceTest : public UiFixture {
    Q_OBJECT
    std::unique_ptr<Translations> translations;

private slots:
    void initTestCase()
    {
        // Without a language set, the tests still run, on the captions the program has by itself.
        if (!qEnvironmentVariableIsSet("QUORVATH_TEST_LANGUAGE"))
            return;
        translations = std::make_unique<Translations>(QLocale(qEnvironmentVariable("QUORVATH_TEST_LANGUAGE")));
        // A language without a translation would otherwise pass with its captions still
        // untranslated.
        QVERIFY(translations->ProgramTranslated());
    }
    void init() { StartProgram(); }
    void cleanup() { EndProgram(); }

    void windowsKeepTheirDesignedSizeAndDrawAtTheScreensDensity()
    {
        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QCOMPARE(frmMain->devicePixelRatio(), scale);
        QCOMPARE(frmMain->centralWidget()->width(), 666);
        QCOMPARE(InterfaceForm->size(), QSize(266, 197));
        QCOMPARE(frmData->size(), QSize(527, 249));
        const QPixmap picture = frmMain->grab();
        // A grabbed pixmap counts its size in device pixels, the window in device-independent
        // ones: at scale 2, a window 700 wide must give a picture 1400 wide.
        QCOMPARE(picture.size(), frmMain->size() * scale);
    }

    void noCaptionIsCutOff()
    {
        for (QWidget* window : {static_cast<QWidget*>(frmMain), static_cast<QWidget*>(InterfaceForm),
                                static_cast<QWidget*>(frmData)}) {
            for (QWidget* control : window->findChildren<QWidget*>()) {
                const QString name = control->objectName();
                if (auto* cell = qobject_cast<VelocityCell*>(control)) {
                    for (const QString& caption : {cell->text(), QString::number(TagOf(cell))}) {
                        const int needed = cell->fontMetrics().horizontalAdvance(caption);
                        // The margin is taken off twice, once for each side of the text.
                        QVERIFY2(needed <= cell->contentsRect().width() - 2 * cell->margin(), qPrintable(name + ": " + caption));
                    }
                } else if (qobject_cast<QLabel*>(control) && !name.startsWith(QStringLiteral("StatusPanel"))) {
                    QVERIFY2(control->sizeHint().width() <= control->width(), qPrintable(name));
                } else if (auto* button = qobject_cast<QPushButton*>(control)) {
                    // A push button's size hint asks for a minimum width of the style's; its
                    // caption and glyph are what must fit.
                    const int needed = button->fontMetrics().horizontalAdvance(button->text()) + button->iconSize().width() + 8;
                    // A caption 40 wide beside an icon size of 16 needs 64.
                    QVERIFY2(needed <= button->width(), qPrintable(name));
                } else if (qobject_cast<QAbstractButton*>(control)) {
                    // Push buttons are abstract buttons too, so their own branch has to come
                    // before this one.
                    QVERIFY2(control->sizeHint().width() <= control->width(), qPrintable(name));
                }
            }
        }
    }

    // A caption too long for its button beside the glyph as drawn takes the glyph without its
    // transparent border; only one too long even then gives way to the shorter caption.
    void captionsGiveWayOnlyWhereTheyDoNotFit_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("glyph");
        QTest::newRow("fits beside the glyph") << 11 << "Cancel" << "Cancel" << 16;
        QTest::newRow("fits beside the glyph's visible part") << 11 << "Abbrechen" << "Abbrechen" << 12;
        QTest::newRow("too long even so: the shorter") << 12 << "Abbrechen" << "Abbruch" << 16;
        QTest::newRow("not even the shorter fits") << 16 << "Abbrechen" << "Abbruch" << 12;
    }
    void captionsGiveWayOnlyWhereTheyDoNotFit()
    {
        QFETCH(int, pixels);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(int, glyph);
        QPushButton button(caption);
        button.setFont(SansFont(pixels));
        button.resize(75, 25);
        FitCaptionAndGlyph(&button, QPixmap(QStringLiteral(":/glyphs/cancel.png")), QStringLiteral("Abbruch"));
        QCOMPARE(button.text(), shown);
        QCOMPARE(button.iconSize(), QSize(glyph, glyph));
    }

    // The views, each laid out by its layout on its tab of the analysis window as placed on this
    // small screen (scrolled where it is too narrow), at the screen's density with every caption
    // whole.
    void viewWindowsDrawAtTheScreensDensity()
    {
        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        const std::pair<void (TfrmMain::*)(), std::function<QWidget*()>> views[] = {
            {&TfrmMain::mnuVelocityHistogramClick, [] { return frmMain->HistogramWindow(); }},
            {&TfrmMain::mnuKeyVelocitiesClick, [] { return frmMain->KeysWindow(); }},
            {&TfrmMain::mnuEventLogClick, [] { return frmMain->EventLogWindow(); }},
        };
        for (const auto& [open, view] : views) {
            (frmMain->*open)();
            QWidget* window = view();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QVERIFY(window->isVisible());
            QCOMPARE(window->devicePixelRatio(), scale);
            QCOMPARE(window->grab().size(), window->size() * scale);
            for (QLabel* label : window->findChildren<QLabel*>())
                QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
            for (QTableView* table : window->findChildren<QTableView*>()) {
                const QHeaderView* header = table->horizontalHeader();
                for (int column = 0; column < header->count(); ++column)
                    QVERIFY2(header->sectionSizeHint(column) <= header->sectionSize(column),
                             qPrintable(table->objectName() + " column " + QString::number(column)));
            }
        }
        // Every tab's name whole, on the tabs as they are placed on the screen.
        const QTabWidget& tabs = frmMain->AnalysisWindow()->PageControl1();
        QVERIFY2(tabs.tabBar()->sizeHint().width() <= tabs.width(), qPrintable(QString::number(tabs.width())));
        // At the analysis window's designed size the keyboard has its full width.
        frmMain->mnuKeyVelocitiesClick();
        frmMain->AnalysisWindow()->resize(TfrmAnalysis(nullptr).size());
        Keyboard& keyboard = frmMain->KeysWindow()->Keyboard1();
        QTRY_VERIFY(keyboard.width() >= keyboard.sizeHint().width());
    }

    // A control widened for its caption must not run into its neighbour, nor out of its window.
    void noControlCoversAnother()
    {
        for (QWidget* area : {frmMain->centralWidget(), static_cast<QWidget*>(InterfaceForm), static_cast<QWidget*>(frmData)}) {
            // Only direct children share one coordinate system, and a nested widget would count as
            // covering its own parent.
            const QList<QWidget*> controls = area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            for (const QWidget* control : controls)
                QVERIFY2(area->rect().contains(control->geometry()), qPrintable(control->objectName()));
            // Starting at i + 1 takes each pair once and no control with itself. Controls that
            // merely touch pass: one at x 0 and 10 wide ends at pixel 9, so a neighbour at x 10
            // does not intersect it.
            for (int i = 0; i < controls.size(); ++i)
                for (int j = i + 1; j < controls.size(); ++j)
                    QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                             qPrintable(controls[i]->objectName() + " and " + controls[j]->objectName()));
        }
    }
};

QUORVATH_UI_TEST_MAIN(AppearanceTest)
#include "appearance_test.moc"
