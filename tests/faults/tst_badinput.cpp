#include "search/SearchQuery.h"
#include "store/DataControl.h"
#include "store/ODBC.h"
#include "tests/support/TestCatalogue.h"

#include <QtTest>

namespace {

void addValueRows()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("10 000 caractères") << QString(10000, QLatin1Char('x')) + QStringLiteral("é");
    QTest::newRow("émoji") << QStringLiteral("Le film 🎬🍿 de l'été 👨‍👩‍👧");
    QTest::newRow("droite à gauche") << QStringLiteral("סרט טוב فيلم جميل");
    QTest::newRow("guillemets") << QStringLiteral("\"L'Odyssée\" « d'Homère » `x`");
    QTest::newRow("pourcent") << QStringLiteral("100% Arabica");
    QTest::newRow("souligné") << QStringLiteral("a_b_c");
    QTest::newRow("injection") << QStringLiteral("'; DROP TABLE Films; --");
    QTest::newRow("blancs") << QStringLiteral("  ");
    QTest::newRow("retours à la ligne") << QStringLiteral("ligne 1\nligne 2\tfin");
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesAreStoredReadAndSearchedLiterally_data() { addValueRows(); }
    void valuesAreStoredReadAndSearchedLiterally()
    {
        QFETCH(QString, value);
        TestCatalogue catalogue;
        catalogue.registerDataSource();
        const QString dsn = ODBC::connectionText(ODBC::dataSourceName());
        DataControl films(dsn, QStringLiteral("Films"));
        QVERIFY(films.open());
        RecordSet& rows = films.Recordset();
        QVERIFY(rows.AddNew());
        QVERIFY(rows.setField(QStringLiteral("Titre"), value));
        QVERIFY(rows.setField(QStringLiteral("col9"), value));
        QVERIFY(rows.Update());
        const QString key = rows.field(QStringLiteral("Numéro"));

        const auto stored = catalogue.rows(QStringLiteral("SELECT Titre, col9 FROM Films WHERE \"Numéro\" = ?"), {key});
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().at(0), value);
        QCOMPARE(stored.first().at(1), value);
        QVERIFY(films.open());
        QVERIFY(rows.setSort(QStringLiteral("Titre, Durée")));
        bool found = false;
        for (int row = 0; row < rows.RecordCount(); ++row)
            found = found || rows.valueAt(row, rows.fieldIndex(QStringLiteral("Titre"))) == value;
        QVERIFY(found);

        odbc::Connection connection;
        QVERIFY(connection.open(dsn));
        SearchQuery search(connection);
        const auto results = search.run(SearchMode::ByTitle, SearchQuery::likePattern(QStringLiteral("*") + value + QStringLiteral("*")));
        QVERIFY(std::any_of(results.begin(), results.end(), [&](const FoundFilm& film) { return film.number == key; }));
        QCOMPARE(catalogue.scalar(QStringLiteral("SELECT count(*) FROM Films")).toInt(), 6);
        QCOMPARE(catalogue.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
};

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
