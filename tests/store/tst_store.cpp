#include "services/ProgramFolder.h"
#include "store/CatalogueCopy.h"
#include "store/CatalogueSession.h"
#include "store/DataControl.h"
#include "store/EngineChoice.h"
#include "store/FailureReason.h"
#include "store/FileRows.h"
#include "store/FrenchCollation.h"
#include "store/ODBC.h"
#include "store/sqlite/SqlFunctions.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestCatalogue.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>
#include <unicode/ustring.h>

Q_DECLARE_METATYPE(FailureReason::Kind)

class TestStore : public QObject
{
    Q_OBJECT

private:
    static QString dsn() { return *connectionText(ODBC::chosenTarget()); }
    static QString readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static QString films(const QStringList& rows)
    {
        return TestCatalogue::settingsSql() + TestCatalogue::filmsSql(rows);
    }

    // Upper-casing as ICU does it for the root locale, the reference for upper().
    static std::string icuUpper(const std::string& text)
    {
        UErrorCode status = U_ZERO_ERROR;
        std::u16string wide(text.size() + 1, u'\0');
        int32_t length = 0;
        u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &length, text.data(),
                      static_cast<int32_t>(text.size()), &status);
        std::u16string upper(static_cast<size_t>(length) * 3 + 1, u'\0');
        const int32_t upperLength =
            u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), wide.data(), length, "", &status);
        std::string result(static_cast<size_t>(upperLength) * 4 + 1, '\0');
        int32_t resultLength = 0;
        u_strToUTF8(result.data(), static_cast<int32_t>(result.size()), &resultLength, upper.data(),
                    upperLength, &status);
        result.resize(static_cast<size_t>(resultLength));
        return U_SUCCESS(status) ? result : std::string();
    }

private Q_SLOTS:
    void driverRefusalsAreToldInFrench_data()
    {
        QTest::addColumn<QString>("diagnostic");
        QTest::addColumn<FailureReason::Kind>("kind");
        // The SQLite driver says HY000 for almost everything: its text tells.
        QTest::newRow("lecture seule")
            << "[HY000] attempt to write a readonly database (8)" << FailureReason::Kind::ReadOnly;
        QTest::newRow("disque plein")
            << "[HY000] database or disk is full (13)" << FailureReason::Kind::DiskFull;
        QTest::newRow("verrou") << "[HY000] database is locked (5)" << FailureReason::Kind::Busy;
        QTest::newRow("table verrouillée") << "[HY000] database table is locked" << FailureReason::Kind::Busy;
        // A server engine sets a precise SQLSTATE, whatever its message's language.
        QTest::newRow("transaction en lecture seule")
            << "[25006] ERREUR: transaction en lecture seule" << FailureReason::Kind::ReadOnly;
        QTest::newRow("disque plein (état)")
            << "[53100] could not extend file" << FailureReason::Kind::DiskFull;
        QTest::newRow("verrou indisponible") << "[55P03] could not obtain lock" << FailureReason::Kind::Busy;
        QTest::newRow("conflit d'écriture")
            << "[40001] could not serialize access" << FailureReason::Kind::Busy;
        QTest::newRow("mot de passe") << "[28P01] FATAL: authentification par mot de passe échouée"
                                      << FailureReason::Kind::PasswordRefused;
        QTest::newRow("autre") << "[HY000] no such table: Films (1)" << FailureReason::Kind::Other;
        // What the PostgreSQL driver says when the server cannot serve the list.
        QTest::newRow("serveur injoignable")
            << "[08001] could not connect to server: Connection refused" << FailureReason::Kind::Unreachable;
        QTest::newRow("serveur qui démarre")
            << "[08001] connection to server on socket \"/tmp/.s.PGSQL.5432\" failed: FATAL:  the database "
               "system is not yet accepting connections"
            << FailureReason::Kind::Starting;
        QTest::newRow("serveur qui s'arrête")
            << "[57P03] FATAL:  the database system is shutting down" << FailureReason::Kind::Starting;
        QTest::newRow("connexion perdue")
            << "[08S01] server closed the connection unexpectedly" << FailureReason::Kind::ConnectionLost;
        QTest::newRow("base absente")
            << "[08001] FATAL:  database \"films\" does not exist" << FailureReason::Kind::NoDatabase;
        QTest::newRow("pas une liste")
            << "[42P01] ERROR: relation \"Films\" does not exist" << FailureReason::Kind::NotACatalogue;
        QTest::newRow("droits") << "[42501] ERROR: permission denied for table Films"
                                << FailureReason::Kind::NotAllowed;
        QTest::newRow("second enregistrement")
            << "[01000] avertissement [HY000] database is locked" << FailureReason::Kind::Busy;
    }

    void driverRefusalsAreToldInFrench()
    {
        QFETCH(QString, diagnostic);
        QFETCH(FailureReason::Kind, kind);
        QCOMPARE(FailureReason::classify(diagnostic), kind);
        const QString explained = FailureReason::explain(diagnostic);
        const QString sentence = FailureReason::sentence(kind);
        QCOMPARE(sentence.isEmpty(), kind == FailureReason::Kind::Other);
        QVERIFY(explained.startsWith(
            sentence.isEmpty() ? QStringLiteral("La base de données a refusé l'opération.") : sentence));
        QVERIFY(explained.endsWith(QStringLiteral("\r\n\r\nDétail technique : ") + diagnostic));
    }

    void installedDriversAreKnownByName()
    {
        QVERIFY(ODBC::driverInstalled(QLatin1String(ODBC::driverName)));
        QVERIFY(ODBC::driverInstalled(QLatin1String(ServerCatalogue::driverName)));
        QVERIFY(!ODBC::driverInstalled(QStringLiteral("Pilote inexistant")));
        QVERIFY(!ODBC::driverInstalled(QStringLiteral("PostgreSQL")));
    }

    void textsOfTheProgramItselfStayAsTheyAre()
    {
        const QString own = QStringLiteral("Cette ligne n'existe plus dans la base.");
        QVERIFY(!FailureReason::isDriverDiagnostic(own));
        QCOMPARE(FailureReason::explain(own), own);

        // A real refusal of the driver carries its state.
        TestCatalogue catalogue;
        catalogue.registerDataSource();
        OdbcApi::Connection connection;
        QVERIFY(connection.open(dsn()));
        QString error;
        QCOMPARE(connection.execute(QStringLiteral("SELEC 1"), {}, &error), -1);
        QVERIFY2(FailureReason::isDriverDiagnostic(error), qPrintable(error));
        QCOMPARE(FailureReason::classify(error), FailureReason::Kind::Other);
    }

    void upperFoldsEveryLetterAsIcuDoes()
    {
        // Every character up to U+024F, alone and between letters that take the quick way.
        for (char32_t c = 1; c <= 0x24F; ++c) {
            const QString character = QString::fromUcs4(&c, 1);
            for (const QString& text : {character, QStringLiteral("aé") + character + QStringLiteral("zà")}) {
                const std::string utf8 = text.toStdString();
                QCOMPARE(upperText(utf8), icuUpper(utf8));
            }
        }
        QCOMPARE(upperText("Un été à Paris"), std::string("UN ÉTÉ À PARIS"));
        QCOMPARE(upperText(std::string("a\0b", 3)), std::string("A\0B", 3));
        QCOMPARE(upperText("\xc3"), std::string("\xc3")); // cut short: kept as it is
    }

    void registrationWritesTheUserDataSource()
    {
        TestCatalogue catalogue;
        QVERIFY(ODBC::RegisterDataSource(QStringLiteral("/ancien/DIVX.mdb"), ODBC::dataSourceName()));
        QVERIFY(catalogue.registerDataSource());
        QSettings ini(catalogue.odbcIniPath(), QSettings::IniFormat);
        const QString group = ODBC::dataSourceName();
        QCOMPARE(ini.childGroups(), QStringList{group});
        // The entry names the chosen engine only, with no key of the other one left over.
        const QStringList expected =
            TestCatalogue::onServer()
                ? QStringList{QStringLiteral("PostgreSQL ANSI"), catalogue.serverDatabase(), QString()}
                : QStringList{QStringLiteral("SQLite3"), catalogue.databasePath(), QStringLiteral("1")};
        QCOMPARE(ini.value(group + QStringLiteral("/Driver")).toString(), expected.at(0));
        QCOMPARE(ini.value(group + QStringLiteral("/Database")).toString(), expected.at(1));
        QCOMPARE(ini.value(group + QStringLiteral("/NoCreat")).toString(), expected.at(2));
        // The server's password is never written there.
        QVERIFY(!readAll(catalogue.odbcIniPath()).contains(PostgresServer::password()));

        DataControl control(dsn(), QStringLiteral("Films"));
        QString error;
        QVERIFY2(control.open(&error), qPrintable(error));
        QCOMPARE(control.Recordset().RecordCount(), 5);
    }

    void registrationFailureIsReported()
    {
        TestCatalogue catalogue;
        qputenv("ODBCINI", "/proc/pelirex/impossible/odbc.ini");
        QVERIFY(!catalogue.registerDataSource());
        QVERIFY(ODBC::registrationFailureText().startsWith(QStringLiteral(
            "Une erreur s'est produite lors de la connexion à la base de données Access.  Veuillez")));
    }

    void fieldsAreFoundWithoutRegardToCase()
    {
        TestCatalogue catalogue;
        catalogue.registerDataSource();
        DataControl settings(dsn(), QStringLiteral("Données"));
        QVERIFY(settings.open());
        RecordSet& row = settings.Recordset();
        QCOMPARE(row.field(QStringLiteral("Visible3")), row.field(QStringLiteral("visible3")));
        QCOMPARE(row.fieldName(QStringLiteral("NOM1")), QStringLiteral("nom1"));
        QVERIFY(row.fieldName(QStringLiteral("inconnu")).isEmpty());
        bool ok = true;
        row.field(QStringLiteral("inconnu"), &ok);
        QVERIFY(!ok);
    }

    void valuesTravelLiterallyAndPendingWritesAreSeenAtOnce()
    {
        TestCatalogue catalogue(films({QStringLiteral("Alien|1H57|1")}));
        catalogue.registerDataSource();
        DataControl control(dsn(), QStringLiteral("Films"));
        QVERIFY(control.open());
        RecordSet& films = control.Recordset();
        const QString title = QStringLiteral("L'Odyssée \"100%\" _x_ '; DROP TABLE Films; --");
        QVERIFY(films.AddNew());
        QVERIFY(films.setField(QStringLiteral("titre"), title));
        QCOMPARE(films.field(QStringLiteral("Titre")), title);
        QVERIFY(films.setField(QStringLiteral("Durée"), QStringLiteral("2H01")));
        QVERIFY(films.Update());
        QVERIFY(!films.field(QStringLiteral("Numéro")).isEmpty());
        QVERIFY(films.field(QStringLiteral("col4")).isNull());
        QCOMPARE(
            catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films WHERE Titre = ?"), {title}).toInt(),
            1);
        QVERIFY(control.Refresh());
        QCOMPARE(films.RecordCount(), 2);
    }

    void sortFollowsFrenchOrderThenTheSecondKey()
    {
        TestCatalogue catalogue(films({QStringLiteral("Zorro|1H00|1"), QStringLiteral("Été|1H00|1"),
                                       QStringLiteral("eclipse|1H00|1"), QStringLiteral("École|2H00|1"),
                                       QStringLiteral("école|0H59|1"), QStringLiteral("Ecran|1H00|1")}));
        catalogue.registerDataSource();
        DataControl control(dsn(), QStringLiteral("Films"));
        QVERIFY(control.open());
        RecordSet& films = control.Recordset();
        QVERIFY(films.setSort(QStringLiteral("Titre, durée")));
        QStringList order;
        for (int row = 0; row < films.RecordCount(); ++row)
            order << films.valueAt(row, films.fieldIndex(QStringLiteral("titre")));
        QCOMPARE(order, (QStringList{"eclipse", "école", "École", "Ecran", "Été", "Zorro"}));
        QVERIFY(films.setSort(QStringLiteral("Durée, Titre")));
        QCOMPARE(films.valueAt(0, films.fieldIndex(QStringLiteral("Durée"))), QStringLiteral("0H59"));
        QVERIFY(!films.setSort(QStringLiteral("Inconnu")));
    }

    void longKeysSharingTheirStartStillSortFully()
    {
        TestCatalogue catalogue(films({QStringLiteral("Le secret perdu de l'été B|1H00|1"),
                                       QStringLiteral("Le secret perdu de l'Été A|1H00|1"),
                                       QStringLiteral("Le secret perdu de l'ete C|0H30|1"),
                                       QStringLiteral("Le secret perdu de l'été B|0H30|1")}));
        catalogue.registerDataSource();
        DataControl control(dsn(), QStringLiteral("Films"));
        QVERIFY(control.open());
        RecordSet& films = control.Recordset();
        const auto rows = [&films] {
            QStringList order;
            for (int row = 0; row < films.RecordCount(); ++row)
                order << films.valueAt(row, films.fieldIndex(QStringLiteral("Titre"))).right(1) +
                             films.valueAt(row, films.fieldIndex(QStringLiteral("Durée")));
            return order;
        };
        QVERIFY(films.setSort(QStringLiteral("Titre, Durée")));
        QCOMPARE(rows(), (QStringList{"A1H00", "B0H30", "B1H00", "C0H30"}));
        QVERIFY(films.setSort(QStringLiteral("Durée, Titre")));
        QCOMPARE(rows(), (QStringList{"B0H30", "C0H30", "A1H00", "B1H00"}));

        // A changed value and a new row take their places in the next sort.
        QVERIFY(films.setCurrentPosition(0));
        QVERIFY(films.setField(QStringLiteral("Titre"), QStringLiteral("Le secret perdu de l'été D")));
        QVERIFY(films.Update());
        QVERIFY(films.AddNew());
        QVERIFY(films.setField(QStringLiteral("Titre"), QStringLiteral("Le secret perdu de l'été A")));
        QVERIFY(films.setField(QStringLiteral("Durée"), QStringLiteral("0H30")));
        QVERIFY(films.Update());
        QVERIFY(films.setSort(QStringLiteral("Durée, Titre")));
        QCOMPARE(rows(), (QStringList{"A0H30", "C0H30", "D0H30", "A1H00", "B1H00"}));
        QVERIFY(films.setSort(QStringLiteral("Titre, Durée")));
        QCOMPARE(rows(), (QStringList{"A0H30", "A1H00", "B1H00", "C0H30", "D0H30"}));
    }

    void aLongListSortsAsEachTitleAlone()
    {
        // Enough titles for their keys to be shared between two cores.
        const QStringList starts{"Été", "ete", "École", "eclair", "Zorro", "zèbre", "Œuvre", "oeuvre"};
        QStringList rows;
        for (int i = 0; i < 12000; ++i)
            rows << QStringLiteral("%1 %2|1H00|1").arg(starts.at(i % starts.size())).arg(i * 7919 % 12000);
        TestCatalogue catalogue(films(rows));
        catalogue.registerDataSource();
        DataControl control(dsn(), QStringLiteral("Films"));
        QVERIFY(control.open());
        RecordSet& films = control.Recordset();
        QVERIFY(films.setSort(QStringLiteral("Titre")));
        QCOMPARE(films.RecordCount(), 12000);
        const FrenchCollation collation;
        const int title = films.fieldIndex(QStringLiteral("Titre"));
        for (int row = 1; row < films.RecordCount(); ++row) {
            const QString& before = films.valueAt(row - 1, title);
            const QString& after = films.valueAt(row, title);
            if (collation.sortKey(before) > collation.sortKey(after))
                QFAIL(qPrintable(QStringLiteral("« %1 » avant « %2 »").arg(before, after)));
        }
    }

    void deleteRemovesOnlyTheCurrentRow()
    {
        TestCatalogue catalogue(
            films({QStringLiteral("A|1H00|1"), QStringLiteral("A|1H00|1"), QStringLiteral("B|1H00|1")}));
        catalogue.registerDataSource();
        DataControl control(dsn(), QStringLiteral("Films"));
        QVERIFY(control.open());
        RecordSet& films = control.Recordset();
        QVERIFY(films.setCurrentPosition(1));
        const QString key = films.field(QStringLiteral("Numéro"));
        QVERIFY(films.Delete());
        QCOMPARE(films.RecordCount(), 2);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 2);
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films WHERE \"Numéro\" = ?"), {key})
                     .toInt(),
                 0);
    }

    void pendingSettingsReachTheFileOnRefreshOrUpdate()
    {
        TestCatalogue catalogue;
        catalogue.registerDataSource();
        {
            DataControl settings(dsn(), QStringLiteral("Données"));
            QVERIFY(settings.open());
            QVERIFY(settings.Recordset().setField(QStringLiteral("B"), QStringLiteral("v")));
            QCOMPARE(catalogue.scalar(QStringLiteral("SELECT B FROM \"Données\"")).toString(),
                     QStringLiteral("i"));
            QVERIFY(settings.Refresh());
            QCOMPARE(settings.Recordset().field(QStringLiteral("B")), QStringLiteral("v"));
        }
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT B FROM \"Données\"")).toString(),
                 QStringLiteral("v"));
    }

    void refreshSeesWhatOtherConnectionsWrote()
    {
        TestCatalogue catalogue(films({QStringLiteral("B|1H00|1"), QStringLiteral("A|2H00|1")}));
        catalogue.registerDataSource();
        DataControl control(dsn(), QStringLiteral("Films"));
        QVERIFY(control.open());
        RecordSet& films = control.Recordset();
        QVERIFY(films.setSort(QStringLiteral("Titre")));
        QVERIFY(films.MoveLast());
        QVERIFY(control.Refresh());
        QVERIFY(films.sort().isEmpty());
        QCOMPARE(films.currentPosition(), 0);
        QCOMPARE(films.field(QStringLiteral("Titre")), QStringLiteral("B"));

        QVERIFY(catalogue.exec(QStringLiteral("UPDATE Films SET Titre = 'C' WHERE Titre = 'B';"
                                              "INSERT INTO Films (Titre) VALUES ('D')")));
        QVERIFY(control.Refresh());
        QCOMPARE(films.RecordCount(), 3);
        QCOMPARE(films.field(QStringLiteral("Titre")), QStringLiteral("C"));
    }

    void cancelledNewRowLeavesNothing()
    {
        TestCatalogue catalogue(films({QStringLiteral("A|1H00|1")}));
        catalogue.registerDataSource();
        DataControl control(dsn(), QStringLiteral("Films"));
        QVERIFY(control.open());
        RecordSet& films = control.Recordset();
        QVERIFY(films.AddNew());
        QVERIFY(films.setField(QStringLiteral("Titre"), QStringLiteral("B")));
        films.CancelUpdate();
        QCOMPARE(films.RecordCount(), 1);
        QVERIFY(control.Refresh());
        QCOMPARE(films.RecordCount(), 1);
    }

    // The engine is taken once, at opening: what the catalogue answers for the
    // list follows the list it opened, whatever the settings choose afterwards.
    void theListOpenedAnswersForItsEngine()
    {
        TestCatalogue catalogue(films({QStringLiteral("Alien|1H57|1")}));
        catalogue.registerDataSource();
        CatalogueSession session(catalogue.databasePath());
        QVERIFY(session.open());
        const bool server = TestCatalogue::onServer();
        const QString othersChange = QStringLiteral("Ce film a été modifié par une autre personne.");
        if (server)
            EngineChoice::chooseFile();
        else
            EngineChoice::chooseServer(
                {QStringLiteral("hote"), 5432, QStringLiteral("base"), QStringLiteral("moi")});
        QCOMPARE(session.keepsListIn(catalogue.databasePath()), !server);
        QCOMPARE(session.serverDescription().isEmpty(), !server);
        QCOMPARE(session.failedStartReason(QString()),
                 server ? QStringLiteral("La base du serveur n'est pas une liste de films Pelirex.")
                        : QString());
        QCOMPARE(session.refusalDetail(othersChange), server ? othersChange : QString());
        const QString diagnostic =
            QStringLiteral("[IM002] [unixODBC][Driver Manager]Data source name not found");
        QCOMPARE(session.refusalDetail(diagnostic), FailureReason::explain(diagnostic));

        const QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("copie.mdb"));
        QCOMPARE(session.backUp(copy), CatalogueSession::TransferFailure::None);
        QVERIFY(CatalogueCopy::isCatalogue(copy));
        QCOMPARE(session.backUp(copy), server ? CatalogueSession::TransferFailure::ServerUnavailable
                                              : CatalogueSession::TransferFailure::ListBusy);
    }

    void missingFileIsNeverCreated()
    {
        if (TestCatalogue::onServer())
            QSKIP("about the catalogue file");
        TestCatalogue catalogue;
        catalogue.registerDataSource();
        QVERIFY(QFile::remove(catalogue.databasePath()));
        DataControl control(dsn(), QStringLiteral("Films"));
        QVERIFY(!control.open());
        QVERIFY(!QFile::exists(catalogue.databasePath()));
    }

    // Rows read straight from a file come as the driver gives them, or not at all.
    void fileRowsAreTheDriversOrNothing()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("rows.db"));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        const char* sql = "CREATE TABLE T (\"Numéro\" INTEGER PRIMARY KEY, Titre TEXT, Genre);"
                          "INSERT INTO T VALUES (1, 'Été', NULL), (2, '', 12), (3, 'Z', 1.5);";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const QStringList fields{"Numéro", "Titre", "Genre"};
        const QString select =
            QStringLiteral("SELECT rowid AS k, '' AS v, * FROM T WHERE rowid > ? AND rowid < 3 ORDER BY 1");

        // Appended after the rows already held: texts, missing values and whole numbers.
        std::vector<qint64> keys{7};
        std::vector<QString> versions{QString()};
        std::vector<QString> cells{"7", "Tenu", QString()};
        QVERIFY(FileRows::append(path, select, 0, fields, {keys, versions, cells}));
        QCOMPARE(keys, (std::vector<qint64>{7, 1, 2}));
        QCOMPARE(versions.size(), size_t{3});
        QCOMPARE(cells, (std::vector<QString>{"7", "Tenu", QString(), "1", "Été", QString(), "2", "", "12"}));
        QVERIFY(cells.at(5).isNull());
        QVERIFY(!cells.at(7).isNull());

        // A real number, other fields, no file: nothing is appended.
        const auto refused = [&](const QString& file, const QString& query, const QStringList& names) {
            const std::vector<QString> cellsBefore = cells;
            const bool appended = FileRows::append(file, query, 0, names, {keys, versions, cells});
            return !appended && cells == cellsBefore && keys.size() == 3 && versions.size() == 3;
        };
        QVERIFY(
            refused(path, QStringLiteral("SELECT rowid, '', * FROM T WHERE rowid > ? ORDER BY 1"), fields));
        QVERIFY(refused(path, select, {"Numéro", "Titre", "Durée"}));
        const QString missing = folder.filePath(QStringLiteral("absent.db"));
        QVERIFY(refused(missing, select, fields));
        QVERIFY(!QFile::exists(missing));
    }
};

QTEST_MAIN(TestStore)
#include "tst_store.moc"
