// The Access writer against mdbtools: every fixture is read back exactly by
// mdb-ver, mdb-tables and mdb-export, and a damaged one is not.
#include "jet/AccessFixtures.h"
#include "jet/MdbtoolsCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Each test writes a file into the shared temporary folder and has mdbtools read it back, except
// refusals, which expects no file at all. The _data functions supply the rows that Qt Test runs
// the function of the same name with, one call per row.
class TestJetWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fixturesReadBack_data();
    void fixturesReadBack();
    void rowsAcrossByteSteps_data();
    void rowsAcrossByteSteps();
    void generatedRows();
    void refusals_data();
    void refusals();

private:
    // Removed with its files when the test object is destroyed.
    QTemporaryDir m_folder;
};

void TestJetWriter::initTestCase()
{
    // A failure here makes Qt Test skip the other test functions, which all write into this folder
    // or look for files in it.
    QVERIFY(m_folder.isValid());
}

void TestJetWriter::fixturesReadBack_data()
{
    QTest::addColumn<QString>("name");
    // Only the name goes into the data row; the test looks the fixture up again from it.
    for (const QString& name : Jet::fixtureNames())
        QTest::newRow(name.toUtf8().constData()) << name;
}

void TestJetWriter::fixturesReadBack()
{
    QFETCH(QString, name);
    const std::optional<Jet::Fixture> fixture = Jet::fixture(name);
    QVERIFY(fixture);
    QString error;
    const QString path = Jet::makeFixture(*fixture, m_folder.path(), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    // Kept rather than verified at once, since whether the read should succeed depends on the
    // damage.
    const bool read = Jet::checkWithMdbtools(path, fixture->options.version, fixture->tables, &error);
    // There is no default, so a compiler that warns about unhandled enum values points here when a
    // kind of damage is added.
    switch (fixture->damage) {
    case Jet::Damage::Truncated:
    case Jet::Damage::GarbagePage:
        QVERIFY2(!read, "the damage does not show");
        break;
    case Jet::Damage::None:
    case Jet::Damage::Password:
    case Jet::Damage::Encoded:
        QVERIFY2(read, qPrintable(error));
    }
}

// Jet 3 keeps one-byte offsets in a row and a jump table for each 256 bytes:
// rows whose values end on either side of those steps, in both versions.
void TestJetWriter::rowsAcrossByteSteps_data()
{
    QTest::addColumn<Jet::Version>("version");
    QTest::newRow("jet3") << Jet::Version::Jet3;
    QTest::newRow("jet4") << Jet::Version::Jet4;
}

void TestJetWriter::rowsAcrossByteSteps()
{
    QFETCH(Jet::Version, version);
    Jet::Table table;
    table.name = u"Lignes"_s;
    table.columns = {{u"N"_s, Jet::Type::Long, false},
                     {u"a"_s, Jet::Type::Text, false},
                     {u"b"_s, Jet::Type::Text, false},
                     {u"c"_s, Jet::Type::Text, false},
                     {u"Oui"_s, Jet::Type::Boolean, false}};
    // The length fills a, then b, then c, each up to the 255 characters a Text column takes: 600
    // gives 255, 255 and 90, and the last row, 700, gives 255, 255 and 190. Rising by one
    // character per row, the ends of the values pass over each step. Length 0 leaves the three
    // texts empty, which compare as null.
    for (int length = 0; length <= 700; ++length) {
        table.rows.append({length, QString(qMin(length, 255), u'é'),
                           QString(qBound(0, length - 255, 255), u'b'),
                           QString(qBound(0, length - 510, 255), u'ç'), length % 2 == 0});
    }
    Jet::Options options;
    options.version = version;
    // Both versions use this path, so the second run writes over the file of the first.
    const QString path = m_folder.filePath(u"steps.mdb"_s);
    QString error;
    QVERIFY2(Jet::writeDatabase(path, {table}, options, &error), qPrintable(error));
    QVERIFY2(Jet::checkWithMdbtools(path, version, {table}, &error), qPrintable(error));
}

// Rows made one at a time, as the benchmark's catalogue is.
void TestJetWriter::generatedRows()
{
    const Jet::Fixture fixture = Jet::benchmarkFixture(3000);
    QString error;
    const QString path = Jet::makeFixture(fixture, m_folder.path(), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    // Makes sure the rows come from makeRow; with a filled list this test would not cover
    // generated rows.
    QCOMPARE(fixture.tables.first().rows.size(), 0);
    QVERIFY2(Jet::checkWithMdbtools(path, fixture.options.version, fixture.tables, &error),
             qPrintable(error));
}

void TestJetWriter::refusals_data()
{
    QTest::addColumn<Jet::Version>("version");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("reason");
    // The reason is a piece of the expected message, so a refusal for some other cause does not
    // pass.
    QTest::newRow("outside code page 1252")
        << Jet::Version::Jet3 << false << QVariant(u"日本"_s) << u"code 1252"_s;
    // One character over the limit; rowsAcrossByteSteps covers 255 itself.
    QTest::newRow("text over 255 characters")
        << Jet::Version::Jet4 << false << QVariant(QString(256, u'x')) << u"255 caractères"_s;
    // The text is valid by itself, so only the option can cause the refusal.
    QTest::newRow("compressed Jet 3") << Jet::Version::Jet3 << true << QVariant(u"a"_s) << u"Jet 4"_s;
}

void TestJetWriter::refusals()
{
    QFETCH(Jet::Version, version);
    QFETCH(bool, compressed);
    QFETCH(QVariant, value);
    QFETCH(QString, reason);
    Jet::Table table;
    table.name = u"T"_s;
    table.columns = {{u"t"_s, Jet::Type::Text, false}};
    table.rows = {{value}};
    Jet::Options options;
    options.version = version;
    options.compressedText = compressed;
    const QString path = m_folder.filePath(u"refused.mdb"_s);
    QString error;
    QVERIFY(!Jet::writeDatabase(path, {table}, options, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // A refusal must leave no file behind. The data rows share this path, so one left by an
    // earlier row would also fail the later ones.
    QVERIFY(!QFile::exists(path));
}

// Creates a QCoreApplication, so the tests need no display. The moc file is included after it
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestJetWriter)
#include "tst_jetwriter.moc"
