/*
 * Builds sets of Access tables in memory and has writeDatabase() turn them into files, some of
 * which are then spoiled on disk. Small helpers assemble columns, rows and options into a Fixture,
 * and registry() pairs each name with a function that builds the fixture on request. The public
 * lookups go through that list, apart from the large benchmark catalogue. Rows are positional, so
 * the values from film() and settingsTable() must follow the order of filmColumns() and
 * settingsColumns(). Generated rows depend on their index alone and the random bytes on a fixed
 * seed, which keeps fixtures repeatable.
 */
#include "jet/AccessFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace Jet
{
namespace
{

// Shared by film() and filmColumns(): both must add the same number of columns after the first
// four, which makes 13 in all.
constexpr int extraColumns = 9;
constexpr int settingsSlots = 10;
constexpr qsizetype manyFilms = 5000;
// fixture() calls benchmarkFixture() with the header's default count, so that default, this count
// and the name below have to change together; otherwise a lookup by name would return a fixture
// called something else.
constexpr qsizetype benchmarkFilms = 100000;
const QString benchmarkFixtureName = u"jet4-100000"_s;

Column column(const QString& name, Type type = Type::Text, bool autoNumber = false)
{
    Column result;
    result.name = name;
    result.type = type;
    result.autoNumber = autoNumber;
    return result;
}

Table table(const QString& name, const QList<Column>& columns, const QList<Row>& rows)
{
    Table result;
    result.name = name;
    result.columns = columns;
    result.rows = rows;
    return result;
}

Fixture fixtureOf(const QString& name, const QString& description, const Options& options,
                  const QList<Table>& tables, Damage damage = Damage::None)
{
    Fixture result;
    result.name = name;
    result.description = description;
    result.options = options;
    result.tables = tables;
    result.damage = damage;
    return result;
}

// Compressed text has to stay off here, because writeDatabase() refuses a Jet 3 file that asks for
// it.
Options jet3()
{
    Options options;
    options.version = Version::Jet3;
    return options;
}

// The version is left as a default Options has it, and the callers count on that being Jet 4.
Options jet4(bool compressed)
{
    Options options;
    options.compressedText = compressed;
    return options;
}

// Lines of dialogue with accents, « œ », quotes, a euro sign and CR LF line ends.
QString longText(qsizetype length)
{
    // The text grows by whole numbered lines until it is long enough, then is cut to exactly the
    // requested number of UTF-16 units. It may therefore end in the middle of a line.
    QString text;
    for (int line = 1; text.size() < length; ++line)
        text += u"Ligne %1 : « réplique », d'après l'œuvre ; coût 10 € !\r\n"_s.arg(line);
    return text.left(length);
}

// Callers list just the leading extras: value(i) past the end of the list gives a null QVariant,
// which pads the row to 13 values. The ninth extra lands in col9, the memo column; anything after
// it is dropped.
Row film(int number, const QString& title, const QVariant& duration, const QVariant& cds,
         const QVariantList& extra = {})
{
    Row row{number, title, duration, cds};
    for (int i = 0; i < extraColumns; ++i)
        row.append(extra.value(i));
    return row;
}

// The films of a catalogue as typed over the years: numbers with gaps, a
// title twice, running times that do not follow the usual form, blanks, nulls.
// Every character exists in code page 1252, so Jet 3 files hold them too.
QList<Row> catalogueFilms()
{
    // The memos reach the writer's three ways of storing one. Film 1's note is short enough to
    // stay in the row, film 5's 300 characters take a page of their own, and film 7's 3000
    // characters need a chain of two pages in both formats.
    return {
        film(1, u"Le Fabuleux Destin d'Amélie Poulain"_s, u"2H02"_s, u"2"_s,
             {u"Jean-Pierre Jeunet"_s,
              u"Comédie"_s,
              {},
              u"Audrey Tautou"_s,
              u"2001"_s,
              u"Très bonne"_s,
              u"DivX 5"_s,
              u"MP3"_s,
              u"Vu au cinéma « Le Grand Rex »."_s}),
        film(2, u"Cœur de pirate — Œuvre complète"_s, u"1H45"_s, u"1"_s, {u"Œdipe Lœb"_s, u"Drame"_s}),
        film(4, u"Il était une fois \"dans l'Ouest\", version longue"_s, u"2H45"_s, u"3"_s,
             {u"Sergio Leone"_s, u"Western, spaghetti"_s, u"Paul"_s}),
        film(5, u"Notes sur plusieurs lignes"_s, u"0H59"_s, u"1"_s,
             {u"ligne 1\r\nligne 2\r\n"_s, u"tab\tet \\ antislash"_s, {}, {}, {}, {}, {}, {}, longText(300)}),
        film(7, u"L'Odyssée de Pi"_s, u"2H07"_s, u"1"_s,
             {u" "_s, {}, {}, {}, {}, {}, {}, {}, longText(3000)}),
        film(8, u"L'Odyssée de Pi"_s, u"2H07"_s, u"2"_s, {u"Ang Lee"_s}),
        film(12, u"Ça, c'est Paris ! 100 € … ‰ ™"_s, u"1h5"_s, u"9"_s,
             {u"« guillemets »"_s, u"'apostrophes'"_s, u"\"doubles\""_s}),
        film(13, u"Sans durée ni CD"_s, {}, {}),
        film(42, u"Être et avoir"_s, u"105 min"_s, u"1"_s, {u"Nicolas Philibert"_s, u"Documentaire"_s}),
    };
}

// Jet 4 text is Unicode: one more film with letters outside code page 1252,
// one of them (U+0100) impossible to store in the compressed form.
QList<Row> unicodeCatalogueFilms()
{
    // With compression on, this row mixes both text forms: the title falls back to plain UCS-2
    // because of U+0100, while "1H30" still takes the compressed form.
    QList<Row> rows = catalogueFilms();
    rows.append(film(43, u"Łódź, Ātman et 日本"_s, u"1H30"_s, u"1"_s, {u"Ā"_s}));
    return rows;
}

// Every value is computed from the index, so rows can be made in any order, or again for
// comparison, with the same result. Index 499 gives number 500, title "Rivière et Éclipse, n° 500"
// (words 499 % 13 = 5 and 71 % 13 = 6), running time "0H20", 3 CDs, a loan note and a memo of 400
// characters.
Row generatedFilm(qsizetype index)
{
    static const QStringList words{u"Amour"_s,   u"Été"_s,     u"Forêt"_s, u"Cœur"_s,    u"Château"_s,
                                   u"Rivière"_s, u"Éclipse"_s, u"Noël"_s,  u"Fenêtre"_s, u"Œil"_s,
                                   u"Garçon"_s,  u"Île"_s,     u"Ciel"_s};
    static const QStringList directors{u"Agnès Varda"_s, u"François Truffaut"_s, u"Éric Rohmer"_s,
                                       u"Jean-Luc Godard"_s, u"Céline Sciamma"_s};
    static const QStringList genres{u"Comédie"_s,   u"Drame"_s,        u"Policier"_s, u"Science-fiction"_s,
                                    u"Animation"_s, u"Documentaire"_s, u"Western"_s};
    const int number = int(index) + 1;
    const QString title =
        u"%1 et %2, n° %3"_s.arg(words.at(index % words.size()), words.at((index / 7) % words.size()))
            .arg(number);
    // Now and then a memo long enough for a page of its own, among the film pages.
    const QVariant memo = number % 500 == 0 ? QVariant(longText(200 + number % 300)) : QVariant();
    const QVariant lent = number % 5 == 0 ? QVariant(u"Prêté à Zoé"_s) : QVariant();
    return film(number, title, u"%1H%2"_s.arg(number % 4).arg(number % 60, 2, 10, QLatin1Char('0')),
                QString::number(1 + number % 3),
                {directors.at(index % directors.size()),
                 genres.at(index % genres.size()),
                 lent,
                 {},
                 {},
                 {},
                 {},
                 {},
                 memo});
}

// Holds all the rows in memory, unlike benchmarkFixture(), which hands the writer a function to
// call for each row.
Table manyFilmsTable(qsizetype count)
{
    Table films = table(u"Films"_s, filmColumns(), {});
    for (qsizetype i = 0; i < count; ++i)
        films.rows.append(generatedFilm(i));
    return films;
}

// One group of three settings columns: visible, nom and taille. The width is text because its
// column is, which lets oddSettings() store values that are not numbers.
struct ExtraColumn {
    int visible;
    QString name;
    QString width;
};

// `extra` must hold exactly ten entries, or everything after it shifts: with nine, the backup path
// would land in autre8 instead of A. Ten nulls fill the autre columns, which brings the row to 43
// values.
Table settingsTable(const QList<ExtraColumn>& extra, const QVariant& backupPath, const QString& panel,
                    const QString& sort)
{
    Row row;
    for (const ExtraColumn& slot : extra)
        row << slot.visible << slot.name << slot.width;
    for (int i = 0; i < settingsSlots; ++i)
        row.append(QVariant());
    row << backupPath << panel << sort;
    return table(u"Données"_s, settingsColumns(), {row});
}

Table defaultSettings()
{
    return settingsTable({{1, u"Réalisateur"_s, u"2500"_s},
                          {1, u"Genre"_s, u"1500"_s},
                          {1, u"En prêt"_s, u"1500"_s},
                          {0, u"Acteur principal"_s, u"2500"_s},
                          {0, u"Date"_s, u"1000"_s},
                          {0, u"Qualité"_s, u"1000"_s},
                          {0, u"Codec vidéo"_s, u"1500"_s},
                          {0, u"Codec audio"_s, u"1500"_s},
                          {0, u"Mémo"_s, u"1500"_s},
                          {0, u" "_s, u"1500"_s}},
                         u"C:\\Mes documents\\Sauvegarde DIVX.mdb"_s, u"v"_s, u"T"_s);
}

// Hidden columns between shown ones, and widths the dialog would never write.
Table oddSettings()
{
    // The widths go into text columns untouched, so a reader meets a decimal comma, a negative
    // number, surrounding blanks, an exponent, leading zeros, plain letters and a number too large
    // for 32 bits.
    return settingsTable({{0, u"Réalisateur « principal »"_s, u"0"_s},
                          {1, u"Genre, sous-genre"_s, u"99999"_s},
                          {0, u"Acteur \"vedette\""_s, u"1500,5"_s},
                          {0, u"Prêté à"_s, u"-10"_s},
                          {1, u"Année"_s, u" 2500 "_s},
                          {0, u"Qualité"_s, u"abc"_s},
                          {0, u"Codec"_s, u"1e3"_s},
                          {0, u"Taille"_s, u"15000000000"_s},
                          {1, u"Œuvre"_s, u"007"_s},
                          {1, u"Dixième"_s, u"1500"_s}},
                         QVariant(), u"i"_s, u"D"_s);
}

// Jet 3 has to get the shorter list: the extra film has letters that code page 1252 lacks, and the
// writer gives up on the whole file at the first such character.
Table catalogueFilmsTable(const Options& options)
{
    return table(u"Films"_s, filmColumns(),
                 options.version == Version::Jet3 ? catalogueFilms() : unicodeCatalogueFilms());
}

Fixture catalogue(const QString& name, const QString& description, const Options& options)
{
    return fixtureOf(name, description, options, {catalogueFilmsTable(options), defaultSettings()});
}

// Données comes third here, so its place among the tables does not identify it, and the last table
// has the same columns as Films under another name.
Fixture otherTables()
{
    const Table borrowers = table(
        u"Emprunteurs"_s, {column(u"Nom"_s), column(u"Téléphone"_s), column(u"Depuis"_s, Type::DateTime)},
        {{u"Zoé Lefèvre"_s, u"01 23 45 67 89"_s, QDateTime(QDate(2004, 3, 1), QTime(18, 30))},
         {u"Loïc"_s, QVariant(), QVariant()}});
    const Table copy = table(u"Copie de Films"_s, filmColumns(), catalogueFilms().mid(0, 2));
    return fixtureOf(u"jet4-other-tables"_s, u"Films et Données, plus deux autres tables"_s, jet4(true),
                     {catalogueFilmsTable(jet4(true)), borrowers, defaultSettings(), copy});
}

Fixture noTitle()
{
    // The title is removed at index 1 from the columns and from each row alike. Doing one without
    // the other would put the later values under the wrong columns.
    QList<Column> columns = filmColumns();
    columns.removeAt(1);
    QList<Row> rows = catalogueFilms();
    for (Row& row : rows)
        row.removeAt(1);
    return fixtureOf(u"jet4-no-title"_s, u"une table Films sans colonne Titre"_s, jet4(false),
                     {table(u"Films"_s, columns, rows), defaultSettings()});
}

// Columns in another order and of other types: running time in minutes, CD
// count as a number, a Yes/No column and a decimal one.
Fixture otherTypesJet4()
{
    const QList<Column> columns{column(u"col2"_s),
                                column(u"Nb CD"_s, Type::Integer),
                                column(u"Titre"_s),
                                column(u"Durée"_s, Type::Long),
                                column(u"col1"_s, Type::Boolean),
                                column(u"Numéro"_s, Type::Long, true),
                                column(u"col3"_s),
                                column(u"col4"_s, Type::Double)};
    // The null in the Yes/No column of the last row comes back as No: such a column keeps its
    // value in the row's null mask, which leaves no separate state for null.
    const QList<Row> rows{
        {u"Comédie"_s, 2, u"Le Dîner de cons"_s, 80, true, 1, u"Francis Veber"_s, 4.5},
        {QVariant(), 1, u"La Haine"_s, 98, false, 2, u"Mathieu Kassovitz"_s, QVariant()},
        {u"Drame"_s, QVariant(), u"Sans durée"_s, QVariant(), QVariant(), 5, QVariant(), -0.25}};
    return fixtureOf(u"jet4-other-types"_s,
                     u"Films aux colonnes dans un autre ordre : durée en minutes, CD en nombre, Oui/Non"_s,
                     jet4(true), {table(u"Films"_s, columns, rows), defaultSettings()});
}

// A running time stored as a time of day (on 1899-12-30, as Access keeps a
// time without a date) or as a date, a CD count as a decimal number.
Fixture otherTypesJet3()
{
    const QDate timeOnly(1899, 12, 30);
    const QList<Column> columns{column(u"Numéro"_s, Type::Long, true), column(u"Titre"_s),
                                column(u"Durée"_s, Type::DateTime),    column(u"Nb CD"_s, Type::Double),
                                column(u"col1"_s, Type::Boolean),      column(u"col2"_s)};
    // Dates are stored as days since 1899-12-30, so 1:47 on that day becomes 6420 / 86400, about
    // 0.0743, and 1949-05-04 becomes 18022. A reader can tell a time of day from a date by the
    // whole part being 0.
    const QList<Row> rows{
        {1, u"Les Visiteurs"_s, QDateTime(timeOnly, QTime(1, 47)), 1.0, true, u"Comédie"_s},
        {2, u"Le Grand Bleu"_s, QDateTime(timeOnly, QTime(2, 48)), 2.0, false, QVariant()},
        {3, u"Jour de fête"_s, QDateTime(QDate(1949, 5, 4), QTime(0, 0)), 1.5, true, u"Comédie"_s},
        {4, u"Sans durée"_s, QVariant(), QVariant(), false, QVariant()}};
    return fixtureOf(u"jet3-other-types"_s,
                     u"Jet 3 : durée en heure ou en date, CD en nombre décimal, Oui/Non"_s, jet3(),
                     {table(u"Films"_s, columns, rows), defaultSettings()});
}

// Uses the 5000-film table so that the film pages make up the bulk of the file: the places
// damage() picks, at half and at three fifths of the pages, then fall among them.
Fixture damaged(const QString& name, const QString& description, Options options, Damage damage)
{
    return fixtureOf(name, description, options, {manyFilmsTable(manyFilms), defaultSettings()}, damage);
}

using Maker = std::function<Fixture()>;

// The list is built once, but each fixture only when its maker is called, so names can be listed
// without generating thousands of rows. A key must equal the name inside the fixture it makes,
// since fixture() looks up the key while makeFixture() names the file after the fixture. The order
// here is the order of fixtures() and fixtureNames().
const QList<std::pair<QString, Maker>>& registry()
{
    static const QList<std::pair<QString, Maker>> makers{
        {u"jet3"_s, [] { return catalogue(u"jet3"_s, u"Jet 3 (Access 97), texte en code 1252"_s, jet3()); }},
        {u"jet4-plain"_s,
         [] {
             return catalogue(u"jet4-plain"_s, u"Jet 4 (Access 2000-2003), texte en UCS-2"_s, jet4(false));
         }},
        {u"jet4-compressed"_s,
         [] { return catalogue(u"jet4-compressed"_s, u"Jet 4, texte compressé (0xFF 0xFE)"_s, jet4(true)); }},
        {u"jet3-films-5000"_s,
         [] {
             return fixtureOf(u"jet3-films-5000"_s, u"Jet 3, 5 000 films sur de nombreuses pages"_s, jet3(),
                              {manyFilmsTable(manyFilms), defaultSettings()});
         }},
        {u"jet4-films-5000"_s,
         [] {
             return fixtureOf(u"jet4-films-5000"_s, u"Jet 4 compressé, 5 000 films sur de nombreuses pages"_s,
                              jet4(true), {manyFilmsTable(manyFilms), defaultSettings()});
         }},
        {u"jet4-settings-odd"_s,
         [] {
             return fixtureOf(u"jet4-settings-odd"_s,
                              u"réglages : colonnes cachées, largeurs étranges, A nul"_s, jet4(false),
                              {catalogueFilmsTable(jet4(false)), oddSettings()});
         }},
        {u"jet4-other-tables"_s, otherTables},
        {u"jet4-no-title"_s, noTitle},
        {u"jet4-empty-films"_s,
         [] {
             return fixtureOf(u"jet4-empty-films"_s, u"une table Films vide"_s, jet4(false),
                              {table(u"Films"_s, filmColumns(), {}), defaultSettings()});
         }},
        {u"jet4-other-types"_s, otherTypesJet4},
        {u"jet3-other-types"_s, otherTypesJet3},
        {u"jet4-no-settings"_s,
         [] {
             return fixtureOf(u"jet4-no-settings"_s, u"pas de table Données"_s, jet4(true),
                              {catalogueFilmsTable(jet4(true))});
         }},
        {u"bad-truncated"_s,
         [] {
             return damaged(u"bad-truncated"_s, u"coupé au milieu des pages de films"_s, jet4(false),
                            Damage::Truncated);
         }},
        {u"bad-garbage-page"_s,
         [] {
             return damaged(u"bad-garbage-page"_s, u"une page de films remplie d'octets au hasard"_s,
                            jet4(false), Damage::GarbagePage);
         }},
        {u"bad-password"_s,
         [] {
             // The password has to be in the options before the file is written, because the
             // writer puts it in the header page. damage() then leaves the file as it is; the same
             // goes for the encoded fixture below.
             Options options = jet4(false);
             options.password = u"secret"_s;
             return fixtureOf(u"bad-password"_s, u"protégé par le mot de passe « secret »"_s, options,
                              {catalogueFilmsTable(options), defaultSettings()}, Damage::Password);
         }},
        {u"bad-encoded"_s,
         [] {
             Options options = jet4(false);
             options.encodingKey = 0x5A17C0DE;
             return fixtureOf(u"bad-encoded"_s, u"encodé (pages chiffrées en RC4)"_s, options,
                              {catalogueFilmsTable(options), defaultSettings()}, Damage::Encoded);
         }},
    };
    return makers;
}

// Works on the finished file on disk and succeeds at once for fixtures that need no change
// afterwards.
bool damage(const QString& path, const Fixture& fixture, QString* error)
{
    if (fixture.damage != Damage::Truncated && fixture.damage != Damage::GarbagePage)
        return true;
    QFile file(path);
    const qint64 pageSize = fixture.options.version == Version::Jet4 ? 4096 : 2048;
    // The size is that of the undamaged file, so it has to be read before the resize below.
    const qint64 pages = file.size() / pageSize;
    bool ok = file.open(QIODevice::ReadWrite);
    if (ok && fixture.damage == Damage::Truncated) {
        // The cut falls 1234 bytes into a page, which is inside it for both page sizes. With 500
        // pages of 4096 bytes the file keeps 300 whole pages and ends at byte 1,230,034. The table
        // definitions near the start survive, while the settings row, written after the films, is
        // lost.
        ok = file.resize(pages * 3 / 5 * pageSize + 1234);
    } else if (ok) {
        QByteArray garbage(pageSize, '\0');
        // The fixed seed gives the same garbage on every run, so a failure can be reproduced.
        QRandomGenerator random(32);
        for (char& byte : garbage)
            byte = char(random.bounded(256));
        ok = file.seek(pages / 2 * pageSize) && file.write(garbage) == pageSize;
    }
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace

// Returns the first match as a pointer into this fixture's own list: it is valid only as long as
// the fixture lives and the list is unchanged, so do not call this on a temporary and keep the
// result.
const Table* Fixture::table(const QString& tableName) const
{
    for (const Table& candidate : tables) {
        if (candidate.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return &candidate;
    }
    return nullptr;
}

// Numéro, the auto-number, comes first, then three text columns and col1 to col9. The loop stops
// one short because col9 is added separately as the memo.
QList<Column> filmColumns()
{
    QList<Column> columns{column(u"Numéro"_s, Type::Long, true), column(u"Titre"_s), column(u"Durée"_s),
                          column(u"Nb CD"_s)};
    for (int i = 1; i < extraColumns; ++i)
        columns.append(column(u"col%1"_s.arg(i)));
    // The last extra column takes long notes.
    columns.append(column(u"col%1"_s.arg(extraColumns), Type::Memo));
    return columns;
}

// Gives 43 columns: ten groups of three, ten autre columns, then A, B and C. settingsTable() fills
// its row in this order.
QList<Column> settingsColumns()
{
    QList<Column> columns;
    for (int i = 1; i <= settingsSlots; ++i) {
        columns << column(u"visible%1"_s.arg(i), Type::Integer) << column(u"nom%1"_s.arg(i))
                << column(u"taille%1"_s.arg(i));
    }
    for (int i = 1; i <= settingsSlots; ++i)
        columns << column(u"autre%1"_s.arg(i));
    columns << column(u"A"_s) << column(u"B"_s) << column(u"C"_s);
    return columns;
}

// Builds every registered fixture at once, four of them with 5000 films held in memory; use
// fixture() when one is enough.
QList<Fixture> fixtures()
{
    QList<Fixture> all;
    for (const auto& [name, make] : registry())
        all.append(make());
    return all;
}

QStringList fixtureNames()
{
    QStringList names;
    for (const auto& entry : registry())
        names.append(entry.first);
    return names;
}

// The name must match exactly, case included, unlike table names in Fixture::table(). The
// benchmark catalogue is tested first because it is not in the registry.
std::optional<Fixture> fixture(const QString& name)
{
    if (name == benchmarkFixtureName)
        return benchmarkFixture();
    for (const auto& [known, make] : registry()) {
        if (known == name)
            return make();
    }
    return std::nullopt;
}

Fixture benchmarkFixture(qsizetype films)
{
    // The qualified call is needed because the variable being declared already hides the function
    // of the same name. The row list stays empty: the writer gets its rows from makeRow, so code
    // that reads `rows` directly would see no films.
    Table table = Jet::table(u"Films"_s, filmColumns(), {});
    table.generatedRows = films;
    table.makeRow = generatedFilm;
    return fixtureOf(films == benchmarkFilms ? benchmarkFixtureName : u"jet4-%1"_s.arg(films),
                     u"Jet 4 compressé, %1 films, pour le banc d'essai"_s.arg(films), jet4(true),
                     {table, defaultSettings()});
}

// The damage step runs only after a successful write, as it measures and changes the file on disk.
bool writeFixture(const Fixture& fixture, const QString& path, QString* error)
{
    return writeDatabase(path, fixture.tables, fixture.options, error) && damage(path, fixture, error);
}

// The folder must already exist, because opening the file does not create it.
QString makeFixture(const Fixture& fixture, const QString& folder, QString* error)
{
    const QString path = QDir(folder).filePath(fixture.name + u".mdb"_s);
    return writeFixture(fixture, path, error) ? path : QString();
}

} // namespace Jet
