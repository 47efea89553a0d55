#include "store/CatalogueUpgrade.h"
#include "store/sqlite/SqlFunctions.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace
{

const QString columns = QStringLiteral(
    "\"Durée\" TEXT, \"Nb CD\" TEXT, col1 TEXT, col2 TEXT, col3 TEXT, col4 TEXT, col5 TEXT, col6 TEXT, "
    "col7 TEXT, col8 TEXT, col9 TEXT");

// Earlier versions put their own Unicode upper() in place of SQLite's in every
// connection: an index on upper() holds the values that function gave.
void unicodeUpper(sqlite3_context* context, int, sqlite3_value** arguments)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const std::string upper = upperText(text ? text : "");
    sqlite3_result_text(context, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
}

// A catalogue as an earlier version wrote it: films table, then an index of
// titles on upper() and four films, accented ones among them.
bool writeLegacyFile(const QString& path, const QString& table)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    registerPelirexFunctions(db);
    sqlite3_create_function_v2(db, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, unicodeUpper,
                               nullptr, nullptr, nullptr);
    const QString sql =
        table + QStringLiteral(";\nCREATE INDEX films_majuscules ON Films (upper(Titre));\n"
                               "INSERT INTO Films (Titre, \"Durée\") VALUES ('été', '1H30'), ('Amélie', "
                               "'2H02'), ('Zorro', '1H35'), ('écume', '0H45');\n"
                               "DELETE FROM Films WHERE Titre = 'Zorro';");
    const bool written = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return written;
}

// What the sqlite3 shell, with SQLite's own functions only, answers.
QString shell(const QString& path, const QString& sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, sql});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("sqlite3 : ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void legacyFilesConvert_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("titres en ordre français")
            << QStringLiteral("CREATE TABLE Films (\"Numéro\" INTEGER PRIMARY KEY AUTOINCREMENT, Titre TEXT "
                              "COLLATE FRENCH, %1)")
                   .arg(columns);
        QTest::newRow("index seul, sans ordre français")
            << QStringLiteral(
                   "CREATE TABLE Films (\"Numéro\" INTEGER PRIMARY KEY AUTOINCREMENT, Titre TEXT, %1)")
                   .arg(columns);
        QTest::newRow("colonne calculée")
            << QStringLiteral("CREATE TABLE Films (\"Numéro\" INTEGER PRIMARY KEY AUTOINCREMENT, Titre TEXT "
                              "COLLATE FRENCH, %1, initiale TEXT GENERATED ALWAYS AS (substr(Titre, 1, 1)) "
                              "VIRTUAL)")
                   .arg(columns);
        QTest::newRow("commentaire avant les colonnes")
            << QStringLiteral(
                   "CREATE TABLE \"Films\" -- la liste (version 2)\n(\"Numéro\" INTEGER PRIMARY KEY "
                   "AUTOINCREMENT, Titre TEXT COLLATE \"FRENCH\", %1)")
                   .arg(columns);
    }

    // Whatever the form of the file, after its conversion the sqlite3 shell
    // finds it whole, its index of titles on upper() answers as a full scan
    // does, and films, numbers and the counter of numbers are as they were.
    void legacyFilesConvert()
    {
        QFETCH(QString, table);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("DIVX.mdb"));
        QVERIFY(writeLegacyFile(path, table));
        const QString films = QStringLiteral("SELECT group_concat(\"Numéro\" || ':' || Titre, ' ') FROM "
                                             "(SELECT * FROM Films ORDER BY \"Numéro\")");

        QString error;
        QVERIFY2(CatalogueUpgrade::removeTitleCollation(path, &error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(shell(path, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(shell(path, films), QStringLiteral("1:été 2:Amélie 4:écume"));
        QCOMPARE(shell(path, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Films'")),
                 QStringLiteral("4"));
        QVERIFY(!shell(path, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Films'"))
                     .contains(QStringLiteral("FRENCH"), Qt::CaseInsensitive));
        for (const QString& title :
             {QStringLiteral("été"), QStringLiteral("Amélie"), QStringLiteral("ÉCUME")}) {
            const QString where = QStringLiteral(" WHERE upper(Titre) = upper('%1')").arg(title);
            QCOMPARE(
                shell(path, QStringLiteral("SELECT count(*) FROM Films INDEXED BY films_majuscules") + where),
                shell(path, QStringLiteral("SELECT count(*) FROM Films NOT INDEXED") + where));
        }
        // Once converted, nothing is left to do.
        const QByteArray converted = shell(path, QStringLiteral("SELECT sql FROM sqlite_master")).toUtf8();
        QVERIFY(CatalogueUpgrade::removeTitleCollation(path));
        QCOMPARE(shell(path, QStringLiteral("SELECT sql FROM sqlite_master")).toUtf8(), converted);
    }

    // A file that cannot be converted now (another program writes to it) is
    // said to stay as it is, in French, and is left untouched.
    void unconvertedFileSaysWhy()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("DIVX.mdb"));
        QVERIFY(writeLegacyFile(path, QStringLiteral("CREATE TABLE Films (\"Numéro\" INTEGER PRIMARY KEY "
                                                     "AUTOINCREMENT, Titre TEXT COLLATE FRENCH, %1)")
                                          .arg(columns)));
        sqlite3* writer = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &writer), SQLITE_OK);
        QCOMPARE(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        QString error;
        QVERIFY(!CatalogueUpgrade::removeTitleCollation(path, &error));
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        QVERIFY2(error.startsWith(QStringLiteral("La liste de films « %1 » garde la forme d'une version "
                                                 "précédente de Pelirex : le fichier n'a pas pu être lu ou "
                                                 "modifié")
                                      .arg(path)),
                 qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("Détail technique : database is locked")), qPrintable(error));
        QVERIFY(shell(path, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Films'"))
                    .contains(QStringLiteral("COLLATE FRENCH")));
    }
};

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
