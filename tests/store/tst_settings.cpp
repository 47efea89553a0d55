#include "store/DataControl.h"
#include "store/ODBC.h"
#include "store/SettingsRow.h"
#include "tests/support/TestCatalogue.h"

#include <QtTest>

// The settings row as the windows read and write it: the letters stored in A,
// B and C, the extra-column texts, and the three readings of "active".
class TestSettings : public QObject
{
    Q_OBJECT

private:
    struct OpenRow {
        TestCatalogue catalogue;
        DataControl settings{*connectionText(ODBC::chosenTarget()), QStringLiteral("Données")};
        explicit OpenRow(const QString& sql) : catalogue(sql) {}
        SettingsRow row() { return SettingsRow(settings.Recordset()); }
        QString stored(const char* field) { return settings.Recordset().field(QLatin1String(field)); }
    };

    static std::unique_ptr<OpenRow> open(const QString& sql = TestCatalogue::settingsSql())
    {
        auto opened = std::make_unique<OpenRow>(sql + TestCatalogue::filmsSql({QStringLiteral("A|1H00|1")}));
        if (!opened->catalogue.registerDataSource() || !opened->settings.open())
            return nullptr;
        return opened;
    }

private Q_SLOTS:
    void activeMeansSomethingDifferentToEachReader_data()
    {
        QTest::addColumn<QString>("visible");
        QTest::addColumn<int>("grid"); // -1: start-up stops
        QTest::addColumn<bool>("filmDialogs");
        QTest::addColumn<bool>("columnDialog");
        QTest::newRow("1") << "1" << 1 << true << true;
        QTest::newRow("1.0 entouré de blancs") << " 1.0 " << 1 << true << true;
        QTest::newRow("0") << "0" << 0 << false << false;
        QTest::newRow("2") << "2" << 1 << false << true;
        QTest::newRow("-1") << "-1" << 1 << false << true;
        QTest::newRow("sans valeur") << QString() << -1 << false << false;
        QTest::newRow("vide") << "" << -1 << false << false;
        QTest::newRow("texte") << "oui" << -1 << false << false;
    }

    void activeMeansSomethingDifferentToEachReader()
    {
        QFETCH(QString, visible);
        QFETCH(int, grid);
        QFETCH(bool, filmDialogs);
        QFETCH(bool, columnDialog);
        const std::optional<bool> shown = SettingsRow::shownInGrid(visible);
        QCOMPARE(shown.has_value(), grid >= 0);
        if (shown)
            QCOMPARE(*shown, grid == 1);
        QCOMPARE(SettingsRow::offeredInFilmDialogs(visible), filmDialogs);
        QCOMPARE(SettingsRow::tickedInColumnDialog(visible), columnDialog);
    }

    void gridWidthIsANumberOrNothing()
    {
        QVERIFY(SettingsRow::gridWidth(QStringLiteral(" 1500 ")) == 1500.0F);
        QVERIFY(!SettingsRow::gridWidth(QStringLiteral("2,5")));
        QVERIFY(!SettingsRow::gridWidth(QString()));
    }

    void sortDetailPanelAndBackupPathTravelAsTheirLetters()
    {
        const auto opened = open();
        QVERIFY(opened);
        SettingsRow row = opened->row();
        QVERIFY(row.sortOrder() == SortOrder::ByTitles); // "T" in the fixture
        QVERIFY(row.setSortOrder(SortOrder::ByRunningTimes));
        QCOMPARE(opened->stored("C"), QStringLiteral("D"));
        QVERIFY(row.sortOrder() == SortOrder::ByRunningTimes);
        opened->settings.Recordset().setField(QStringLiteral("C"), QStringLiteral("d"));
        QVERIFY(!row.sortOrder());

        QVERIFY(row.detailPanelHidden()); // "i" in the fixture
        QVERIFY(!row.detailPanelShown());
        row.setDetailPanelShown(true);
        QCOMPARE(opened->stored("B"), QStringLiteral("v"));
        QVERIFY(row.detailPanelShown());
        opened->settings.Recordset().setField(QStringLiteral("B"), QStringLiteral("V"));
        QVERIFY(!row.detailPanelShown());
        QVERIFY(!row.detailPanelHidden());

        row.setBackupPath(QStringLiteral("/médias/copie.mdb"));
        QCOMPARE(opened->stored("A"), QStringLiteral("/médias/copie.mdb"));
        QCOMPARE(row.backupPath(), QStringLiteral("/médias/copie.mdb"));
    }

    void extraColumnsAreReadAndWrittenAsText()
    {
        const auto opened = open(TestCatalogue::settingsSql(
            {QStringLiteral("1"), QString()}, {QStringLiteral(" 900 ")}, {QStringLiteral("Genre")}));
        QVERIFY(opened);
        SettingsRow row = opened->row();
        ExtraColumnSetting entry;
        QVERIFY(row.readExtraColumn(1, entry));
        QCOMPARE(entry.visible, QStringLiteral("1"));
        QCOMPARE(entry.nom, QStringLiteral("Genre"));
        QCOMPARE(entry.taille, QStringLiteral(" 900 "));
        // A field without value fails the read and is handed over as null.
        QVERIFY(!row.readExtraColumn(2, entry));
        QVERIFY(entry.visible.isNull());
        QCOMPARE(entry.nom, QStringLiteral("Col2"));

        QVERIFY(row.writeExtraColumn(2, false, QStringLiteral("En prêt"), QStringLiteral("abc")));
        QCOMPARE(opened->stored("visible2"), QStringLiteral("0"));
        QCOMPARE(opened->stored("nom2"), QStringLiteral("En prêt"));
        QCOMPARE(opened->stored("taille2"), QStringLiteral("abc"));
        QVERIFY(row.writeExtraColumn(2, true, QString(), QString()));
        QCOMPARE(opened->stored("visible2"), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
