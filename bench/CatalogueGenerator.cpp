/*
 * Builds invented films from fixed word lists and writes them into the Films table. A position is
 * hashed into a 32-bit seed, and shifted copies of that seed choose words and numbers, so a
 * position yields the same film on each run and generatedFilm can tell other code what was stored.
 * generateFilms opens its own connection, inserts positions 0 to count - 1 between BEGIN and
 * COMMIT, and takes the extra columns either from the film itself or from generatedExtra.
 */
#include "bench/CatalogueGenerator.h"

#include "store/OdbcApi.h"

#include <QStringList>
#include <array>

namespace
{

const std::array<const char*, 12> openings = {
    "Le", "La", "Les", "L'", "Un", "Une", "Au-delà du", "Sous le", "Été", "École du", "Île de la", "Œil du"};
const std::array<const char*, 16> nouns = {
    "ombre",   "secret", "voyage", "mystère", "été",          "silence", "chemin",  "étoile",
    "rivière", "hiver",  "écume",  "ÉTÉ",     "dernier jour", "cinéma",  "royaume", "printemps"};
// The empty last entry gives titles without an ending.
const std::array<const char*, 10> endings = {"perdu",   "d'automne", "de Paris",  "éternel", "sauvage",
                                             "à Paris", "sans fin",  "de minuit", "oublié",  ""};
const std::array<const char*, 6> directors = {"Jean Renoir",  "Agnès Varda", "François Truffaut",
                                              "Claire Denis", "Éric Rohmer", "Jacques Demy"};
const std::array<const char*, 5> genres = {"Comédie", "Drame", "Policier", "Documentaire", "Aventure"};

const std::array<const char*, 12> firstNames = {"Jean",   "Agnès",   "François", "Claire",
                                                "Éric",   "Jacques", "Chantal",  "Louis",
                                                "Céline", "Bruno",   "Maïwenn",  "Henri-Georges"};
const std::array<const char*, 16> lastNames = {"Renoir",  "Varda",  "Truffaut", "Denis",  "Rohmer",  "Demy",
                                               "Akerman", "Malle",  "Sciamma",  "Dumont", "Clouzot", "Carné",
                                               "Pialat",  "Godard", "Lelouch",  "Téchiné"};
const std::array<const char*, 8> countries = {"France",     "Italie", "Belgique", "Japon",
                                              "États-Unis", "Québec", "Espagne",  "Allemagne"};
const std::array<const char*, 5> languages = {"français", "VOSTFR", "anglais", "italien", "japonais"};
const std::array<const char*, 4> media = {"DivX", "DVD", "Blu-ray", "CD vidéo"};
const std::array<const char*, 5> marks = {"★", "★★", "★★★", "★★★★", "★★★★★"};
// Three of the six entries are empty, so about half the films have no borrower and store NULL
// there.
const std::array<const char*, 6> borrowers = {"", "", "", "Paul", "Lucie", "Mme Lefèvre"};

// A small linear congruential generator: the same catalogue on every run.
quint32 mix(quint32 value)
{
    // Each step can be undone modulo 2^32, since the multipliers are odd, so different inputs give
    // different seeds. Zero stays zero.
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

template <typename Array> QString pick(const Array& words, quint32 seed)
{
    // The modulo makes any seed a valid index, provided the list is not empty.
    return QString::fromUtf8(words[seed % words.size()]);
}

} // namespace

GeneratedFilm generatedFilm(int index)
{
    // Adding 1 keeps film 0 away from mix(0), which is 0 and would pick the first word of each
    // list.
    const quint32 seed = mix(static_cast<quint32>(index) + 1);
    GeneratedFilm film;
    // The apostrophe test repeats the pick with the same seed, so it sees the word just chosen:
    // "L'" joins directly, as in "L'ombre", while "Le" gets a space.
    QString title = pick(openings, seed) +
                    (QString::fromUtf8(openings[seed % openings.size()]).endsWith(QLatin1Char('\''))
                         ? QString()
                         : QStringLiteral(" ")) +
                    pick(nouns, seed >> 4);
    const QString ending = pick(endings, seed >> 8);
    if (!ending.isEmpty())
        title += QLatin1Char(' ') + ending;
    film.title = title + QStringLiteral(" %1").arg(index % 97 + 1);
    // Ranges from 5 to 239 minutes, so the hour stays a single digit: 125 becomes "2H05".
    // tellicoXml cuts this text at fixed positions and depends on it.
    const int minutes = 5 + static_cast<int>((seed >> 12) % (4 * 60 - 5));
    film.runningTime = QStringLiteral("%1H%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    film.cdCount = QString::number(1 + (seed >> 20) % 3);
    // Director and genre are set together or both left empty.
    if ((seed >> 24) % 3 == 0) {
        film.director = pick(directors, seed >> 5);
        film.genre = pick(genres, seed >> 7);
    }
    return film;
}

QString generatedExtra(int index, int column)
{
    // Nine consecutive numbers per film keep the seeds apart: film 0 uses 1 to 9, film 1 uses 10
    // to 18.
    const quint32 seed = mix(static_cast<quint32>(index) * 9 + static_cast<quint32>(column));
    switch (column) {
    case 1:
        return pick(firstNames, seed) + QLatin1Char(' ') + pick(lastNames, seed >> 8);
    case 2:
        return pick(genres, seed);
    case 3:
        return QString::number(1930 + seed % 95);
    case 4:
        return pick(countries, seed);
    case 5:
        return pick(languages, seed);
    case 6:
        return pick(media, seed);
    case 7:
        // Fifty films share a box: positions 0 to 49 are in box 1, position 50 starts box 2.
        return QStringLiteral("Boîte %1").arg(index / 50 + 1);
    case 8:
        return pick(marks, seed);
    default:
        return pick(borrowers, seed);
    }
}

bool generateFilms(const QString& connectionText, int count, QString* error, bool allExtras)
{
    OdbcApi::Connection connection;
    if (!connection.open(connectionText, error) || connection.execute(QStringLiteral("BEGIN"), {}, error) < 0)
        return false;
    OdbcApi::Statement insert(connection);
    const int extras = allExtras ? 9 : 2;
    QString sql = QStringLiteral("INSERT INTO Films (Titre, \"Durée\", \"Nb CD\"");
    for (int column = 1; column <= extras; ++column)
        sql += QStringLiteral(", col%1").arg(column);
    // The placeholders must match the values below in number and order: 12 with all extras, 5
    // without.
    sql += QStringLiteral(") VALUES (?, ?, ?") + QStringLiteral(", ?").repeated(extras) + QLatin1Char(')');
    const auto nullIfEmpty = [](const QString& value) {
        return value.isEmpty() ? QVariant() : QVariant(value);
    };
    for (int i = 0; i < count; ++i) {
        const GeneratedFilm film = generatedFilm(i);
        QVariantList values = {film.title, film.runningTime, film.cdCount};
        if (allExtras) {
            for (int column = 1; column <= extras; ++column)
                values << nullIfEmpty(generatedExtra(i, column));
        } else {
            values << nullIfEmpty(film.director) << nullIfEmpty(film.genre);
        }
        if (!insert.execute(sql, values, error))
            return false;
    }
    insert.release();
    return connection.execute(QStringLiteral("COMMIT"), {}, error) >= 0;
}
