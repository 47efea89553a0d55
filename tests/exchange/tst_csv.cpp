/*
 * Pins down how CSV text is written, decoded and read back. Bytes pass through Csv::isBinary and
 * Csv::decode, and the resulting text goes to a Csv::Reader, which settles on a separator and
 * hands out records one at a time; readAll drains such a reader for the tests. Csv::record is the
 * way out, and what it writes is read again to prove that the fields survive. The line kept in a
 * record counts lines of the text, not records, which matters wherever blank lines or quoted line
 * breaks occur.
 */
#include "exchange/Csv.h"

#include <QtTest>

namespace
{

// One record object serves all calls of next and is copied into the list, so next has to replace
// whatever it held before.
QList<Csv::Reader::Record> readAll(const QString& text)
{
    Csv::Reader reader(text);
    QList<Csv::Reader::Record> records;
    Csv::Reader::Record record;
    while (reader.next(record))
        records << record;
    return records;
}

} // namespace

class TestCsv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a record with the exact text it must become, line end included. A comma,
    // quote, line feed, carriage return, semicolon or tab in a field calls for quotes; blanks
    // alone do not.
    void recordsQuoteWhatSpreadsheetsWouldSplit_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << QStringList{"Titre", "Durée", "Nb CD"} << "Titre,Durée,Nb CD\r\n";
        QTest::newRow("empty fields") << QStringList{"", "1H45", ""} << ",1H45,\r\n";
        QTest::newRow("comma") << QStringList{"Le Dîner de cons, version longue"}
                               << "\"Le Dîner de cons, version longue\"\r\n";
        QTest::newRow("quotes") << QStringList{"Le \"grand\" bleu", "x"} << "\"Le \"\"grand\"\" bleu\",x\r\n";
        QTest::newRow("line feed") << QStringList{"Ligne 1\nLigne 2"} << "\"Ligne 1\nLigne 2\"\r\n";
        QTest::newRow("carriage return") << QStringList{"a\r\nb"} << "\"a\r\nb\"\r\n";
        // Neither character separates anything here, but the reader guesses the separator from the
        // first line and ignores what stands in quotes, so quoting them keeps the guess at the
        // comma.
        QTest::newRow("semicolon and tab") << QStringList{" a; b ", "c\td"} << "\" a; b \",\"c\td\"\r\n";
        QTest::newRow("blanks stay bare") << QStringList{" a b ", "c"} << " a b ,c\r\n";
    }

    void recordsQuoteWhatSpreadsheetsWouldSplit()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, written);
        QCOMPARE(Csv::record(fields), written);
        const auto records = readAll(written);
        // The reader skips a record whose fields are all empty, so such a record would come back
        // as nothing.
        QCOMPARE(records.size(), fields.join(QString()).isEmpty() ? 0 : 1);
        if (!records.isEmpty())
            QCOMPARE(records.first().fields, fields);
    }

    void decodingFallsBackToWindows1252_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9") << "été";
        QTest::newRow("UTF-8 without mark") << QByteArray("\xC5\x8Ckami \xE2\x82\xAC") << "Ōkami €";
        // E9 followed by t is no valid UTF-8, which brings in the fallback. The bytes 80 to 9F
        // tell Windows-1252 from Latin-1, where they are control characters: here 80 is the euro
        // sign and 9C the œ.
        QTest::newRow("Windows-1252")
            << QByteArray("\xE9t\xE9 \x80 \x9C\x75vre \x92\x96\x85") << "été € œuvre ’–…";
        QTest::newRow("ASCII") << QByteArray("Titre;Durée") << "Titre;Durée";
    }

    void decodingFallsBackToWindows1252()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Csv::decode(bytes), text);
    }

    void theSeparatorIsTakenFromTheFirstLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("secondRecord");
        QTest::newRow("comma") << "Titre,Durée\nAlien,1H57\n"
                               << "," << QStringList{"Alien", "1H57"};
        QTest::newRow("semicolon") << "Titre;Durée;Genre\r\nAlien, le 8e passager;1H57;SF\r\n"
                                   << ";" << QStringList{"Alien, le 8e passager", "1H57", "SF"};
        QTest::newRow("tab") << "Titre\tDurée\nA, b; c\t1H57\n"
                             << "\t" << QStringList{"A, b; c", "1H57"};
        QTest::newRow("commas in quotes do not count") << "\"Titre, film\";Durée\nAlien;1H57"
                                                       << ";" << QStringList{"Alien", "1H57"};
        // With no candidate on the first line, the comma is taken.
        QTest::newRow("one column") << "Titre\nAlien"
                                    << "," << QStringList{"Alien"};
    }

    void theSeparatorIsTakenFromTheFirstLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QStringList, secondRecord);
        // Asked before any record is read, so the separator must be known as soon as the reader is
        // built.
        QCOMPARE(QString(Csv::Reader(text).separator()), separator);
        const auto records = readAll(text);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(1).fields, secondRecord);
    }

    void recordsKnowTheLineTheyStartOn()
    {
        // A quoted line break, blank lines and every kind of line end.
        const QString text = QStringLiteral("Titre,Notes\r\n"
                                            "A,\"un\r\ndeux\ntrois\"\r\n"
                                            "\r\n"
                                            ",,\n"
                                            "B,\"\"\"cité\"\"\"\r"
                                            "C,fin");
        const auto records = readAll(text);
        QCOMPARE(records.size(), 4);
        QCOMPARE(records.at(1).line, 2);
        QCOMPARE(records.at(1).fields, (QStringList{"A", "un\r\ndeux\ntrois"}));
        QCOMPARE(records.at(2).line, 7);
        QCOMPARE(records.at(2).fields, (QStringList{"B", "\"cité\""}));
        QCOMPARE(records.at(3).line, 8);
        QCOMPARE(records.at(3).fields, (QStringList{"C", "fin"}));
    }

    // A quote opened on line 3 and never closed, or closed only by a quote of
    // a later line that has more text behind it: line 3 alone is faulty, and
    // every line after it is read as written.
    void aStrayQuoteEndsWithItsLine_data()
    {
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QStringList>("lastFields");
        QTest::newRow("never closed") << "F10,1H00" << QStringList{"F10", "1H00"};
        QTest::newRow("quoted title later") << "\"F10\",1H00" << QStringList{"F10", "1H00"};
        QTest::newRow("quoted value later") << "F10,\"1H00\"" << QStringList{"F10", "1H00"};
        QTest::newRow("quoted words in a title later")
            << "Le \"grand\" F10,1H00" << QStringList{"Le \"grand\" F10", "1H00"};
    }

    void aStrayQuoteEndsWithItsLine()
    {
        QFETCH(QString, lastLine);
        QFETCH(QStringList, lastFields);
        QString text = QStringLiteral("Titre,Durée\nA,1H00\n\"B,1H00\n");
        for (int line = 4; line <= 9; ++line)
            text += QStringLiteral("F%1,1H00\n").arg(line);
        text += lastLine + QStringLiteral("\n");
        const auto records = readAll(text);
        QCOMPARE(records.size(), 10);
        QVERIFY(!records.at(1).unterminatedQuote);
        QVERIFY(records.at(2).unterminatedQuote);
        QCOMPARE(records.at(2).line, 3);
        for (int line = 4; line <= 9; ++line) {
            QCOMPARE(records.at(line - 1).line, line);
            QCOMPARE(records.at(line - 1).fields, (QStringList{QStringLiteral("F%1").arg(line), "1H00"}));
        }
        QCOMPARE(records.at(9).line, 10);
        QCOMPARE(records.at(9).fields, lastFields);
        QVERIFY(!records.at(9).unterminatedQuote);
    }

    void whatSpreadsheetsWriteIsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("firstLine"); // of the header
        const QByteArray semicolons = "Titre;Durée\r\nL'Été meurtrier;2H10\r\n";
        QTest::newRow("blank first line") << QByteArray("\r\n") + semicolons << 2;
        QTest::newRow("line of blanks first") << QByteArray(" \t \n") + semicolons << 2;
        QTest::newRow("sep= line") << QByteArray("sep=;\r\n") + semicolons << 2;
        QStringEncoder toUtf16Le(QStringEncoder::Utf16LE);
        QStringEncoder toUtf16Be(QStringEncoder::Utf16BE);
        // The mark is put in front by hand because a QStringEncoder writes none unless told to.
        QTest::newRow("UTF-16 LE with its mark")
            << QByteArray("\xFF\xFE") + QByteArray(toUtf16Le(QString::fromUtf8(semicolons))) << 1;
        QTest::newRow("UTF-16 BE with its mark")
            << QByteArray("\xFE\xFF") + QByteArray(toUtf16Be(QString::fromUtf8(semicolons))) << 1;
    }

    void whatSpreadsheetsWriteIsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, firstLine);
        // In UTF-16 the ASCII letters carry a zero byte each, so zero bytes alone must not make
        // marked text binary.
        QVERIFY(!Csv::isBinary(bytes));
        const auto records = readAll(Csv::decode(bytes));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).line, firstLine);
        QCOMPARE(records.at(0).fields, (QStringList{"Titre", "Durée"}));
        QCOMPARE(records.at(1).fields, (QStringList{"L'Été meurtrier", "2H10"}));
    }

    void linesOfBlanksAreSkipped()
    {
        const auto records = readAll(QStringLiteral("Titre;Durée\n  ;  \n\t\nA;1H00\n ; \n"));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(1).line, 4);
    }

    void binaryBytesAreNotText()
    {
        // The lengths are given because these bytes contain zeros, at which a QByteArray built
        // from the bare pointer would end.
        QVERIFY(Csv::isBinary(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
        QVERIFY(Csv::isBinary(QByteArray("PK\x03\x04\x14\0\0\0", 8)));
        QVERIFY(!Csv::isBinary(QByteArray("Titre,Durée\nA,1H00\n")));
    }

    void textAfterAClosingQuoteIsKept()
    {
        // The quoted part loses its quotes and the rest of the field is appended to it, blank
        // included.
        const auto records = readAll(QStringLiteral("Titre,Durée\n\"Le\" Mépris,1H42\n"));
        QCOMPARE(records.at(1).fields, (QStringList{"Le Mépris", "1H42"}));
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
