/*
 * Runs ProgramFolder against real temporary folders to pin down where the catalogue lives and how
 * a first one is made. catalogueFolder chooses between the program's folder and the user's, and
 * createFromTemplate then puts a copy of the template at a given path or explains its failure in a
 * message. Each test builds its own folders, so they share no state and need no order.
 */
#include "services/ProgramFolder.h"
#include "tests/support/ScratchDisk.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestProgramFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theProgramFolderKeepsItsCatalogueOnlyWhenItCanBeWritten()
    {
        QTemporaryDir program;
        const QString user = QStringLiteral("/nowhere/Pelirex");
        // The program folder can be written but holds no DIVX.mdb yet, so the user's folder is
        // chosen; adding the file flips the same call.
        QCOMPARE(ProgramFolder::catalogueFolder(program.path(), user), user);
        QVERIFY(writeFile(program.filePath(QStringLiteral("DIVX.mdb")), "films"));
        QCOMPARE(ProgramFolder::catalogueFolder(program.path(), user), program.path());

        ScratchDisk medium;
        if (!medium.isMounted())
            QSKIP("a read-only folder needs a file system of its own (root)");
        QVERIFY(writeFile(QDir(medium.path()).filePath(QStringLiteral("DIVX.mdb")), "films"));
        // The file has to be written before this, so that only the lost write access can change
        // the answer.
        QVERIFY(medium.setReadOnly(true));
        QCOMPARE(ProgramFolder::catalogueFolder(medium.path(), user), user);
    }

    void aFirstCatalogueIsAWholeCopyOfTheTemplate()
    {
        QTemporaryDir installed;
        QTemporaryDir home;
        const QString templatePath = installed.filePath(QStringLiteral("DIVX.mdb"));
        QVERIFY(writeFile(templatePath, QByteArray(100000, 'T')));
        // None of these three folders exists in the fresh home, so the call has to create them.
        const QString database = home.filePath(QStringLiteral("share/Pelirex/Pelirex/DIVX.mdb"));
        QString message;
        QVERIFY(ProgramFolder::createFromTemplate(templatePath, database, &message));
        QCOMPARE(bytesOf(database), bytesOf(templatePath));
        // Owner and user flags alone, mode 0600 on Unix: group and others get nothing.
        QCOMPARE(QFile::permissions(database), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Hidden files are listed too, so a leftover temporary copy would show.
        QCOMPARE(QDir(QFileInfo(database).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("DIVX.mdb")});

        // A catalogue already there, a user's films, is never replaced.
        QVERIFY(writeFile(database, "les films de l'utilisateur"));
        // Finding a catalogue already there counts as success, not as an error.
        QVERIFY(ProgramFolder::createFromTemplate(templatePath, database, &message));
        QCOMPARE(bytesOf(database), QByteArray("les films de l'utilisateur"));
        QCOMPARE(QDir(QFileInfo(database).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void aFolderThatCannotBeMadeIsReportedInFrench()
    {
        QTemporaryDir installed;
        QTemporaryDir home;
        const QString templatePath = installed.filePath(QStringLiteral("DIVX.mdb"));
        QVERIFY(writeFile(templatePath, "T"));
        // A plain file named "share" blocks the folder even for root, whom permissions would not
        // stop.
        QVERIFY(writeFile(home.filePath(QStringLiteral("share")), "a file where the folder should be"));
        const QString folder = home.filePath(QStringLiteral("share/Pelirex"));
        QString message;
        QVERIFY(
            !ProgramFolder::createFromTemplate(templatePath, folder + QStringLiteral("/DIVX.mdb"), &message));
        QCOMPARE(message,
                 QStringLiteral("Pelirex n'a pas pu créer votre liste de films dans le dossier « %1 ». "
                                "Vérifiez que ce dossier peut être écrit.")
                     .arg(folder));
    }
};

QTEST_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
