#include "app/Liste.h"
#include "store/CatalogueCopy.h"
#include "store/CatalogueRows.h"
#include "tests/support/TestCatalogue.h"
#include "tests/support/TimeZone.h"

#include <QProcess>
#include <QtTest>

namespace
{

// Three films; Zorro out to Hélène since the first of December, due back on the tenth.
QString threeFilmsOneOut()
{
    return TestCatalogue::settingsSql() +
           TestCatalogue::filmsSql({QStringLiteral("Zorro|1H30|1"), QStringLiteral("Été|2H00|2"),
                                    QStringLiteral("Alien|1H57|1")}) +
           QStringLiteral("INSERT INTO \"Prêts\" (Film, Emprunteur, \"Prêté le\", \"Retour prévu\") "
                          "VALUES (1, 'Hélène', '2026-12-01T10:00:00.000', '2026-12-10');\n");
}

constexpr qint64 zorro = 1;
constexpr qint64 ete = 2;
constexpr qint64 alien = 3;

QString openLoansText(const TestCatalogue& catalogue)
{
    QStringList loans;
    for (const QStringList& row : catalogue.rows(QStringLiteral(
             "SELECT \"Film\", \"Emprunteur\" FROM \"Prêts\" WHERE \"Rendu le\" IS NULL ORDER BY \"Film\"")))
        loans << row.join(QLatin1Char(':'));
    return loans.join(QLatin1Char(' '));
}

} // namespace

class TestLoans : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A film is out to one borrower at a time; once back it can go out again,
    // and its history keeps both loans, the latest first.
    void aFilmIsLentToOneBorrowerAtATime()
    {
        TestCatalogue catalogue(threeFilmsOneOut());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        FilmLoans& loans = liste->catalogue().loans();
        QCOMPARE(loans.out().size(), 1);
        const Loan helene = *loans.outLoan(zorro);
        QCOMPARE(helene.title, QStringLiteral("Zorro"));
        QCOMPARE(helene.dueOn, QDate(2026, 12, 10));
        QVERIFY(helene.isLate(QDate(2026, 12, 11)));
        QVERIFY(!helene.isLate(QDate(2026, 12, 10)));

        QString error;
        QVERIFY(!loans.lend(zorro, QStringLiteral("Paul"), {}, &error));
        QCOMPARE(error.section(QStringLiteral("\r\n"), 0, 0),
                 QStringLiteral("Ce film est déjà prêté à Hélène depuis le 1 décembre 2026."));
        QVERIFY(!loans.lend(ete, QStringLiteral("   "), {}, &error));
        QCOMPARE(error, QStringLiteral("Indiquez à qui le film est prêté."));
        const QDate today = QDate::currentDate();
        QVERIFY(!loans.lend(ete, QStringLiteral("Paul"), today.addDays(-1), &error));
        QCOMPARE(error, FilmLoans::dueBeforeLoanText(today, today.addDays(-1)));
        QVERIFY2(error.startsWith(QStringLiteral("Le retour prévu le ")), qPrintable(error));
        QCOMPARE(openLoansText(catalogue), QStringLiteral("1:Hélène"));

        QVERIFY2(loans.giveBack(helene, &error), qPrintable(error));
        QVERIFY(!loans.outLoan(zorro));
        QVERIFY2(loans.lend(zorro, QStringLiteral("Paul"), QDate(2027, 1, 5), &error), qPrintable(error));
        QCOMPARE(openLoansText(catalogue), QStringLiteral("1:Paul"));
        const std::vector<Loan> history = loans.filmHistory(zorro);
        QCOMPARE(history.size(), size_t(2));
        QCOMPARE(history.at(0).borrower, QStringLiteral("Paul"));
        QVERIFY(history.at(0).isOut());
        QCOMPARE(history.at(1).borrower, QStringLiteral("Hélène"));
        QVERIFY(!history.at(1).isOut());
    }

    // A loan's times are instants: one program stores its local time with its
    // zone, another one elsewhere reads it in its own; a time stored without a
    // zone by an earlier version is read once, as the local time of the program
    // that converts it, and never again; a return is never before its loan.
    void timesHoldAcrossTimeZones()
    {
        TestCatalogue catalogue(
            threeFilmsOneOut() +
            QStringLiteral("UPDATE \"Prêts\" SET \"Prêté le\" = '2020-06-01T09:30:00.000', "
                           "\"Retour prévu\" = '2020-06-10';\n"));
        {
            const TimeZone ahead(TimeZone::ahead);
            const auto liste = catalogue.start();
            QVERIFY(liste);
            QVERIFY2(liste->catalogue().conversionProblem().isEmpty(),
                     qPrintable(liste->catalogue().conversionProblem()));
            QCOMPARE(catalogue.scalar(QStringLiteral("SELECT \"Prêté le\" FROM \"Prêts\"")),
                     QVariant(QStringLiteral("2020-05-31T20:30:00.000Z")));
            FilmLoans& loans = liste->catalogue().loans();
            QCOMPARE(loans.outLoan(zorro)->localLentOn(), QDate(2020, 6, 1));
            QVERIFY(loans.lend(ete, QStringLiteral("Paul"), {}));
        }
        QVERIFY(catalogue.registerHostDataSource());
        QProcess other;
        catalogue.prepareHost(other, {QStringLiteral("--out"), QStringLiteral("return")});
        QProcessEnvironment environment = other.processEnvironment();
        environment.insert(QStringLiteral("TZ"), QLatin1String(TimeZone::behind));
        other.setProcessEnvironment(environment);
        other.start();
        QVERIFY(other.waitForFinished(60000));
        const QStringList printed = QString::fromUtf8(other.readAllStandardOutput()).split(QLatin1Char('\n'));
        const QDate behindToday = QDateTime::currentDateTimeUtc().addSecs(-8 * 3600).date();
        QVERIFY2(
            printed.contains(QStringLiteral("out Zorro|Prêté à Hélène depuis le 31 mai 2020, retour prévu "
                                            "le 10 juin 2020 (en retard)")),
            qPrintable(printed.join(QLatin1Char('\n'))));
        QVERIFY2(printed.contains(QStringLiteral("out Été|Prêté à Paul depuis le ") +
                                  FilmLoans::frenchDate(behindToday)),
                 qPrintable(printed.join(QLatin1Char('\n'))));
        QVERIFY(printed.contains(QStringLiteral("returned Été")));

        // Stored once, in UTC: the loan converted earlier is as it was, and
        // each return, made thirteen plus eight hours behind, is after its loan.
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT \"Prêté le\" FROM \"Prêts\" WHERE \"Film\" = 1")),
                 QVariant(QStringLiteral("2020-05-31T20:30:00.000Z")));
        const QList<QStringList> stored = catalogue.rows(
            QStringLiteral("SELECT \"Prêté le\", \"Rendu le\" FROM \"Prêts\" ORDER BY \"Film\""));
        QCOMPARE(stored.size(), 2);
        for (const QStringList& loan : stored) {
            QVERIFY2(loan.at(0).endsWith(QLatin1Char('Z')) && loan.at(1).endsWith(QLatin1Char('Z')),
                     qPrintable(loan.join(QLatin1Char(' '))));
            QVERIFY2(FilmLoans::timeOf(loan.at(0)) <= FilmLoans::timeOf(loan.at(1)),
                     qPrintable(loan.join(QLatin1Char(' '))));
        }
    }

    // Names typed in another case or without their accents are the same
    // borrower: the loan takes the spelling already used.
    void borrowersAreMatchedWithoutRegardToCaseOrAccents()
    {
        TestCatalogue catalogue(threeFilmsOneOut());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        FilmLoans& loans = liste->catalogue().loans();
        QString error;
        QVERIFY2(loans.lend(ete, QStringLiteral(" HELENE "), {}, &error), qPrintable(error));
        QVERIFY2(loans.lend(alien, QStringLiteral("Jean-Noël"), {}, &error), qPrintable(error));
        QCOMPARE(openLoansText(catalogue), QStringLiteral("1:Hélène 2:Hélène 3:Jean-Noël"));
        QCOMPARE(loans.borrowers(), (QStringList{QStringLiteral("Hélène"), QStringLiteral("Jean-Noël")}));
        QCOMPARE(loans.borrowerHistory(QStringLiteral("hélène")).size(), size_t(2));
        QCOMPARE(loans.borrowerHistory(QStringLiteral("jean-noel")).size(), size_t(1));
    }

    // Another program lent or took back the film since this one read the
    // loans: the database refuses the second loan, and a return of a loan
    // already ended changes nothing; each is told in French.
    void anotherProgramsLoanIsNeverOverwritten()
    {
        TestCatalogue catalogue(threeFilmsOneOut());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        FilmLoans& loans = liste->catalogue().loans();
        const Loan seen = *loans.outLoan(zorro);

        OdbcApi::Connection other;
        QVERIFY(liste->catalogue().openConnection(other));
        FilmLoans otherLoans(other);
        QVERIFY(otherLoans.reload());
        QVERIFY(otherLoans.lend(ete, QStringLiteral("Marc"), {}));
        QVERIFY(otherLoans.giveBack(*otherLoans.outLoan(zorro)));
        QVERIFY(otherLoans.lend(zorro, QStringLiteral("Luc"), {}));

        QVERIFY(!loans.outLoan(ete));
        QString error;
        QVERIFY(!loans.lend(ete, QStringLiteral("Paul"), {}, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Ce film est déjà prêté à Marc depuis le ")),
                 qPrintable(error));
        QVERIFY(!loans.giveBack(seen, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Ce prêt à Hélène a déjà été terminé")), qPrintable(error));
        QCOMPARE(openLoansText(catalogue), QStringLiteral("1:Luc 2:Marc"));
        QCOMPARE(loans.outLoan(zorro)->borrower, QStringLiteral("Luc"));
    }

    // A deleted film takes its loans with it; a film deleted by someone else cannot be lent.
    void deletedFilmsTakeTheirLoans()
    {
        TestCatalogue catalogue(threeFilmsOneOut());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        CatalogueSession& session = liste->catalogue();
        QVERIFY(session.setCurrentFilm(zorro));
        QVERIFY(session.deleteCurrentFilm());
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM \"Prêts\"")),
                 QVariant(QStringLiteral("0")));
        QVERIFY(session.loans().out().isEmpty());

        QVERIFY(catalogue.exec(QStringLiteral("DELETE FROM Films WHERE \"Numéro\" = 3")));
        QString error;
        QVERIFY(!session.loans().lend(alien, QStringLiteral("Paul"), {}, &error));
        QCOMPARE(error,
                 QStringLiteral("Ce film n'est plus dans la liste : une autre personne l'a supprimé."));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM \"Prêts\"")),
                 QVariant(QStringLiteral("0")));
    }

    // A list made before loans existed gets their table when it is opened, on
    // the file and on a server alike, and the films deleted later still take theirs.
    void listsMadeBeforeLoansGetTheirTable()
    {
        TestCatalogue catalogue(threeFilmsOneOut() +
                                QStringLiteral("DROP TRIGGER \"Prêts des films supprimés\";\n"
                                               "DROP TABLE \"Prêts\";\n"));
        if (TestCatalogue::onServer())
            QVERIFY(catalogue.exec(QStringLiteral("DROP TABLE \"Prêts\"")));
        const auto liste = catalogue.start();
        QVERIFY(liste);
        QVERIFY(liste->catalogue().conversionProblem().isEmpty());
        FilmLoans& loans = liste->catalogue().loans();
        QString error;
        QVERIFY2(loans.lend(ete, QStringLiteral("Paul"), {}, &error), qPrintable(error));
        QVERIFY(!loans.lend(ete, QStringLiteral("Marc"), {}, &error));
        QVERIFY(catalogue.exec(QStringLiteral("DELETE FROM Films WHERE \"Numéro\" = 2")));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM \"Prêts\"")),
                 QVariant(QStringLiteral("0")));
        if (!TestCatalogue::onServer())
            QCOMPARE(catalogue.scalar(QStringLiteral("PRAGMA integrity_check")),
                     QVariant(QStringLiteral("ok")));
    }

    // A backup holds the loans as they were, history included; a restore
    // (on a server: the list replaced from the backup) brings them back, and
    // new loans are numbered after them.
    void backupsKeepTheLoansAndRestoresBringThemBack()
    {
        TestCatalogue catalogue(threeFilmsOneOut());
        const auto liste = catalogue.start();
        QVERIFY(liste);
        CatalogueSession& session = liste->catalogue();
        FilmLoans& loans = session.loans();
        QVERIFY(loans.giveBack(*loans.outLoan(zorro)));
        QVERIFY(loans.lend(ete, QStringLiteral("Paul"), QDate(2027, 2, 1)));
        const QTemporaryDir folder;
        const QString backup = folder.filePath(QStringLiteral("copie.mdb"));
        QString error;
        QVERIFY2(session.backUp(backup, &error) == CatalogueSession::TransferFailure::None,
                 qPrintable(error));
        CatalogueRows copied;
        QVERIFY2(readCatalogueFile(backup, copied, &error), qPrintable(error));
        QCOMPARE(copied.loans.size(), size_t(2));
        QVERIFY(CatalogueCopy::isCatalogue(backup));

        QVERIFY(loans.giveBack(*loans.outLoan(ete)));
        if (TestCatalogue::onServer()) {
            QVERIFY2(CatalogueCopy::replaceOnServer(session, backup, &error), qPrintable(error));
            QVERIFY(loans.reload());
            QCOMPARE(openLoansText(catalogue), QStringLiteral("2:Paul"));
            QVERIFY(loans.giveBack(*loans.outLoan(ete)));
            QVERIFY(loans.lend(alien, QStringLiteral("Marc"), {}));
            QCOMPARE(catalogue.scalar(QStringLiteral("SELECT max(\"Numéro\") FROM \"Prêts\"")),
                     QVariant(QStringLiteral("3")));
        }
    }
};

QTEST_MAIN(TestLoans)
#include "tst_loans.moc"
