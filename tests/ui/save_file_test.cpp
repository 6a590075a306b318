// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the report from the results window, and what a failed save does: a message box that
// says why, and an earlier file left as it was.
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <optional>

#include "SpecialFiles.h"
#include "UiFixture.h"
#include "results/ResultsReport.h"

namespace {

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class SaveFileTest : public UiFixture {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> folder;
    QString Path(const char* name) const { return folder->filePath(QString::fromLatin1(name)); }
    QStringList Files() const { return QDir(folder->path()).entryList(QDir::Files | QDir::Hidden); }

    // The report of a few notes in the results window.
    void ShowReport()
    {
        OpenInput(0);
        Play({0x00403C90, 0x00403C80, 0x007F3C95});
        MenuItem("mnuHistogram")->trigger();
    }

    // The report as the results window shows it.
    static QByteArray Report()
    {
        return QByteArray::fromStdString(BuildResultsReport(velocityTally, frmMain->PanelText(0).toStdString()));
    }

    // Saves the report to path: the text of the message box that came, answered at once, or
    // empty when none came.
    QString SaveReportTo(const QString& path)
    {
        SaveFileAnswer answer(path);
        QString shown;
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, this, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        watch.start();
        frmData->Memo1().SaveAs();
        return shown;
    }

    // Saves the report to a name that cannot be written and returns the message box shown.
    ShownMessage FailingSave(const QString& path)
    {
        SaveFileAnswer answer(path);
        return AnswerMessageBox([] { frmData->Memo1().SaveAs(); });
    }

private slots:
    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        StartProgram();
        fake.SetDevices({{"Keys"}});
    }
    void cleanup() { EndProgram(); }

    // Ctrl+S in the results window writes what Copy gives: the report, byte for byte.
    void saveAsWritesTheReportByteForByte()
    {
        ShowReport();
        QVERIFY(QTest::qWaitForWindowActive(frmData));
        SaveFileAnswer answer(Path("report.txt"));
        QTest::keyClick(frmData, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(answer.suggested, QStringList{QStringLiteral("velocity-results.txt")});

        const std::string report = BuildResultsReport(velocityTally, frmMain->PanelText(0).toStdString());
        QCOMPARE(Read(Path("report.txt")), QByteArray::fromStdString(report));
        frmData->Memo1().selectAll();
        frmData->Memo1().copy();
        QCOMPARE(Read(Path("report.txt")), QGuiApplication::clipboard()->text().toUtf8());
        QCOMPARE(Files(), QStringList{QStringLiteral("report.txt")});
    }

    void contextMenuOffersCopySelectAllAndSaveAs()
    {
        ShowReport();
        QStringList offered;
        QTimer::singleShot(0, this, [&offered] {
            QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
            for (QAction* action : QApplication::activePopupWidget()->actions())
                offered << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
            QApplication::activePopupWidget()->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), frmData->Memo1().mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(frmData->Memo1().viewport(), &event);
        QVERIFY2(offered.contains(QStringLiteral("Copy")), qPrintable(offered.join(", ")));
        QVERIFY2(offered.contains(QStringLiteral("Select All")), qPrintable(offered.join(", ")));
        QVERIFY2(offered.contains(QStringLiteral("Save As...")), qPrintable(offered.join(", ")));
    }

    void cancellingTheDialogWritesNothing()
    {
        ShowReport();
        SaveFileAnswer answer{QString()};
        frmData->Memo1().SaveAs();
        QCOMPARE(answer.suggested.size(), 1);
        QCOMPARE(Files(), QStringList());
    }

    void aNameThatIsAFolderShowsWhyAndChangesNothing()
    {
        ShowReport();
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("taken")));
        const ShownMessage shown = FailingSave(Path("taken"));
        QCOMPARE(shown.title, QStringLiteral("Save Error"));
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QVERIFY2(shown.text.startsWith(QStringLiteral("Could not save \"%1\":\n").arg(Path("taken"))), qPrintable(shown.text));
        QVERIFY(QFileInfo(Path("taken")).isDir());
        QCOMPARE(Files(), QStringList());
    }

    void aMissingFolderShowsWhy()
    {
        ShowReport();
        const ShownMessage shown = FailingSave(Path("missing/report.txt"));
        QCOMPARE(shown.title, QStringLiteral("Save Error"));
        QVERIFY(!QFileInfo::exists(Path("missing")));
    }

    void aReadOnlyFolderShowsWhyAndKeepsTheOldFile()
    {
        ShowReport();
        Write(Path("report.txt"), "earlier\r\n");
        QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::ExeOwner);
        if (::access(qPrintable(folder->path()), W_OK) == 0) {
            QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user may write to read-only folders (root)");
        }
        const ShownMessage shown = FailingSave(Path("report.txt"));
        QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(shown.title, QStringLiteral("Save Error"));
        QCOMPARE(Read(Path("report.txt")), QByteArray("earlier\r\n"));
    }

    // A disk that fills up while the file is written, as a limit on the size of files this
    // process may write: the earlier file stays whole and no part-written file is left.
    void aFullDiskShowsWhyAndKeepsTheOldFile()
    {
        ShowReport();
        Write(Path("report.txt"), "earlier\r\n");
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit small = saved;
        small.rlim_cur = 1000;  // the report is some 2,000 bytes
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        const ShownMessage shown = FailingSave(Path("report.txt"));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(shown.title, QStringLiteral("Save Error"));
        QVERIFY2(shown.text.contains(Path("report.txt")), qPrintable(shown.text));
        QCOMPARE(Read(Path("report.txt")), QByteArray("earlier\r\n"));
        QCOMPARE(Files(), QStringList{QStringLiteral("report.txt")});
    }

    // Names a temporary beside them cannot be made from, links, and devices and FIFOs, which are
    // written in place: a device's error is told, and the device stays. A FIFO that no program
    // reads, or whose reader reads nothing, is given up on after a short wait, so the window
    // never hangs on it.
    void unusualTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");  // in the message box; empty when saved
        QTest::newRow("a name of 255 bytes") << "long" << QString();
        QTest::newRow("a symbolic link, written through") << "link" << QString();
        QTest::newRow("/dev/null") << "null" << QString();
        QTest::newRow("/dev/full") << "full" << QStringLiteral("No space left on device");
        QTest::newRow("a FIFO no program reads") << "fifo" << QStringLiteral("no program reads from it");
        QTest::newRow("a FIFO whose reader reads nothing")
            << "stalled" << QStringLiteral("the program reading from it has stopped reading");
    }
    void unusualTargets()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        ShowReport();
        QString path = Path("link.txt");
        std::optional<StalledFifo> stalled;
        if (target == QLatin1String("long")) {
            path = folder->filePath(QString(255, QLatin1Char('r')));
        } else if (target == QLatin1String("link")) {
            Write(Path("kept.txt"), "earlier");
            QVERIFY(QFile::link(QStringLiteral("kept.txt"), path));
        } else if (target == QLatin1String("fifo")) {
            path = Path("fifo");
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (target == QLatin1String("stalled")) {
            path = Path("fifo");
            stalled.emplace(QFile::encodeName(path).toStdString());
            QVERIFY(stalled->Ready());
        } else {
            path = QString::fromStdString(StandInDevice(folder->path().toStdString(), target.toStdString()).string());
            QVERIFY(!path.isEmpty());
        }
        const QString shown = SaveReportTo(path);
        if (!reason.isEmpty()) {
            QCOMPARE(shown, QStringLiteral("Could not save \"%1\":\n%2").arg(path, reason));
        } else {
            QCOMPARE(shown, QString());
        }
        if (target == QLatin1String("long"))
            QCOMPARE(Read(path), Report());
        if (target == QLatin1String("link")) {
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(Read(Path("kept.txt")), Report());
        }
        if (target == QLatin1String("null") || target == QLatin1String("full"))
            QVERIFY(std::filesystem::is_character_file(path.toStdString()));
        if (target == QLatin1String("fifo") || target == QLatin1String("stalled"))
            QVERIFY(std::filesystem::is_fifo(path.toStdString()));
    }

    void aFifoPassesTheReportToItsReader()
    {
        ShowReport();
        const std::filesystem::path fifo = folder->filePath(QStringLiteral("fifo")).toStdString();
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        auto received = std::async(std::launch::async, [&fifo] { return ReadFifo(fifo); });
        QCOMPARE(SaveReportTo(QString::fromStdString(fifo.string())), QString());
        QCOMPARE(QByteArray::fromStdString(received.get()), Report());
        QVERIFY(std::filesystem::is_fifo(fifo));
    }

    // The same path serves the CSV export.
    void aFailedExportShowsWhy()
    {
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("taken.csv")));
        SaveFileAnswer answer(Path("taken.csv"));
        const ShownMessage shown = AnswerMessageBox([] { MenuItem("mnuExportCsv")->trigger(); });
        QCOMPARE(shown.title, QStringLiteral("Save Error"));
        QVERIFY(QFileInfo(Path("taken.csv")).isDir());
    }
};

QUORVATH_UI_TEST_MAIN(SaveFileTest)
#include "save_file_test.moc"
