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
