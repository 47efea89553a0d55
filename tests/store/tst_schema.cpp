#include "store/CatalogueScripts.h"
#include "store/ConnectionText.h"
#include "store/FailureReason.h"
#include "store/OdbcApi.h"
#include "store/TableScript.h"
#include "tests/support/PostgresServer.h"

#include <QtTest>
#include <sqlite3.h>

namespace
{

// One column as both schemas must describe it: its table and name (in lower
// case: the server folds unquoted names), its type as the file calls it, and
// its default.
using Columns = QStringList;

QString described(const QString& table, const QString& column, const QString& type, const QString& byDefault)
{
    return QStringList{table.toLower(), column.toLower(), type.toUpper(), byDefault}.join(QLatin1Char('|'));
}

Columns fileColumns(QString* error)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    Columns columns;
    char* message = nullptr;
    if (sqlite3_exec(db, catalogue_scripts::schema, nullptr, nullptr, &message) != SQLITE_OK) {
        *error = QString::fromUtf8(message);
        sqlite3_free(message);
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT m.name, c.name, c.type, c.dflt_value FROM sqlite_master AS m, "
                       "pragma_table_info(m.name) AS c WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' "
                       "ORDER BY lower(m.name), c.cid",
                       -1, &statement, nullptr);
    const auto text = [&](int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
    };
    while (sqlite3_step(statement) == SQLITE_ROW)
        columns << described(text(0), text(1), text(2), text(3));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return columns;
}

// The server's types in the file's words.
QString fileType(const QString& serverType)
{
    if (serverType == QLatin1String("integer"))
        return QStringLiteral("INTEGER");
    if (serverType == QLatin1String("text"))
        return QStringLiteral("TEXT");
    return serverType;
}

Columns serverColumns(QString* error)
{
    PostgresServer* server = PostgresServer::instance(error);
    if (!server)
        return {};
    const QString database = server->createDatabase(error);
    OdbcApi::Connection connection;
    OdbcApi::Statement statement(connection);
    if (database.isEmpty() || !connection.open(server->connectionText(database), error) ||
        !statement.execute(QString::fromUtf8(catalogue_scripts::serverSchema), {}, error))
        return {};
    statement.release();
    Columns columns;
    if (!statement.execute(
            QStringLiteral("SELECT table_name, column_name, data_type, column_default "
                           "FROM information_schema.columns WHERE table_schema = current_schema() "
                           "ORDER BY lower(table_name), ordinal_position"),
            {}, error))
        return {};
    while (statement.fetch()) {
        columns << described(statement.value(0).toString(), statement.value(1).toString(),
                             fileType(statement.value(2).toString()), statement.value(3).toString());
    }
    return columns;
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The scripts the program runs are those of the one description, as each engine reads it.
    void bothEnginesScriptsComeFromTheDescription()
    {
        using enum TableScript::Engine;
        using enum TableScript::Part;
        const struct {
            const char* compiled;
            TableScript::Engine engine;
            TableScript::Part part;
        } scripts[] = {{catalogue_scripts::schema, File, Whole},
                       {catalogue_scripts::loans, File, Loans},
                       {catalogue_scripts::serverSchema, Server, Whole},
                       {catalogue_scripts::serverLoans, Server, Loans}};
        for (const auto& script : scripts) {
            std::string written;
            std::string error;
            QVERIFY2(
                TableScript::write(catalogue_scripts::tables, script.engine, script.part, written, &error),
                error.c_str());
            QCOMPARE(QString::fromStdString(written), QString::fromUtf8(script.compiled));
        }
        // The loans come with a new catalogue, and alone to one made before them.
        QVERIFY(QByteArray(catalogue_scripts::schema).endsWith(catalogue_scripts::loans));
        QVERIFY(QByteArray(catalogue_scripts::serverSchema).endsWith(catalogue_scripts::serverLoans));
        QVERIFY(QByteArray(catalogue_scripts::loans).contains("CREATE TABLE IF NOT EXISTS \"Prêts\""));
    }

    void eachEngineReadsTheAnnotations_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("server");
        QTest::newRow("names quoted where the engine needs it")
            << "\"Nb CD\" \"col1\" \"Titre\" \"Numéro\" 'garde \"ceci\"'"
            << "\"Nb CD\" col1 Titre \"Numéro\" 'garde \"ceci\"'\n"
            << "\"Nb CD\" col1 \"Titre\" \"Numéro\" 'garde \"ceci\"'\n";
        QTest::newRow("key") << "\"Numéro\" {key},"
                             << "\"Numéro\" INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                             << "\"Numéro\" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,\n";
        QTest::newRow("piece for one engine")
            << "\"Titre\" TEXT {server: COLLATE pelirex_fr}, \"Film\" {file: INTEGER}"
            << "Titre TEXT, Film INTEGER\n"
            << "\"Titre\" TEXT COLLATE pelirex_fr, \"Film\"\n";
        QTest::newRow("lines for one engine, comments")
            << "-- rien\nfile: BEGIN\nfile:     \"Fin\";\nserver: \"Autre\"\nCOMMUN"
            << "BEGIN\n    Fin;\nCOMMUN\n"
            << "\"Autre\"\nCOMMUN\n";
    }

    void eachEngineReadsTheAnnotations()
    {
        QFETCH(QString, description);
        QFETCH(QString, file);
        QFETCH(QString, server);
        const std::string text = description.toStdString();
        for (const auto& [engine, expected] :
             {std::pair{TableScript::Engine::File, file}, std::pair{TableScript::Engine::Server, server}}) {
            std::string written;
            QVERIFY(TableScript::write(text, engine, TableScript::Part::Whole, written, nullptr));
            QCOMPARE(QString::fromStdString(written), expected);
        }
        std::string loans;
        QVERIFY(TableScript::write(text + "\n@loans\n\"Prêts\"", TableScript::Engine::File,
                                   TableScript::Part::Loans, loans, nullptr));
        QCOMPARE(QString::fromStdString(loans), QStringLiteral("\"Prêts\"\n"));
    }

    void aBrokenDescriptionSaysWhere_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown annotation") << "A\n\"B\" {clef}"
                                            << "line 2: unknown annotation {clef}";
        QTest::newRow("name not closed") << "\"Titre TEXT"
                                         << "line 1: a quote is not closed";
        QTest::newRow("text not closed") << "A\nB\n'fr-FR"
                                         << "line 3: a quote is not closed";
        QTest::newRow("brace not closed") << "{server: COLLATE"
                                          << "line 1: a brace is not closed";
    }

    void aBrokenDescriptionSaysWhere()
    {
        QFETCH(QString, description);
        QFETCH(QString, error);
        std::string written;
        std::string reason;
        QVERIFY(!TableScript::write(description.toStdString(), TableScript::Engine::Server,
                                    TableScript::Part::Whole, written, &reason));
        QCOMPARE(QString::fromStdString(reason), error);
    }

    // Both engines take their script, and end with the same tables, with the
    // same columns in the same order, of the same types and defaults.
    void fileAndServerDescribeTheSameTables()
    {
        QString error;
        const Columns file = fileColumns(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const Columns server = serverColumns(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(file.contains(
            described(QStringLiteral("Films"), QStringLiteral("Titre"), QStringLiteral("TEXT"), QString())));
        QCOMPARE(server, file);
    }

    // A server that answers and turns the password away is not said to be out
    // of reach; the driver's English stays in the technical detail.
    void connectionFailuresSayWhatWentWrongFirst()
    {
        QString error;
        const PostgresServer* server = PostgresServer::instance(&error);
        QVERIFY2(server, qPrintable(error));
        CatalogueTarget target;
        target.engine = OdbcApi::Engine::Server;
        target.server = {server->socketFolder(), PostgresServer::port(), QStringLiteral("postgres"),
                         PostgresServer::user()};
        target.password = QStringLiteral("pas le bon");
        OdbcApi::Connection connection;
        QString refusal;
        QVERIFY(!connection.open(*connectionText(target), &refusal));
        const QString refused = FailureReason::connectionFailure(refusal);
        QCOMPARE(refused.section(QStringLiteral("\r\n"), 0, 0),
                 QStringLiteral("Le nom d'utilisateur ou le mot de passe a été refusé."));
        QVERIFY2(refused.endsWith(QStringLiteral("Détail technique : ") + refusal), qPrintable(refused));

        target.server.host = QStringLiteral("/nulle/part");
        QString silence;
        QVERIFY(!connection.open(*connectionText(target), &silence));
        const QString unreachable = FailureReason::connectionFailure(silence);
        QCOMPARE(unreachable.section(QStringLiteral("\r\n"), 0, 1),
                 QStringLiteral("Le serveur n'a pas pu être joint :\r\n") +
                     FailureReason::sentence(FailureReason::Kind::Unreachable));
    }
};

QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
