#pragma once

#include "jet/JetWriter.h"

#include <QList>
#include <QString>
#include <optional>

// The Access files the tests, the crash test, the fuzzer's seeds and the
// benchmark use, all made by the writer: catalogues as the earlier program
// kept them (tables `Films` and `Données`), their variants, and damaged files.
namespace Jet
{

// What happens to a fixture after it is written whole. Password and Encoded
// are set in its options: mdbtools reads such files all the same, so a
// reader that must refuse them has to look at the header itself (see
// DEVELOPERS.md). Truncated files end in the middle of the film pages; a
// garbage page has random bytes in place of one of them.
enum class Damage { None, Truncated, GarbagePage, Password, Encoded };

struct Fixture {
    QString name;
    QString description;
    Options options;
    QList<Table> tables; // what the file holds, before any damage
    Damage damage = Damage::None;

    // The table of that name (matched as Access does, without regard to
    // case), or nullptr.
    const Table* table(const QString& tableName) const;
};

// Every fixture, in a fixed order. The benchmark's large catalogue is not
// among them: it is made on demand.
QList<Fixture> fixtures();
QStringList fixtureNames();

// The fixture of that name, "jet4-100000" included; nullopt if there is none.
std::optional<Fixture> fixture(const QString& name);

// A Jet 4 catalogue of that many films, made row by row while it is written.
Fixture benchmarkFixture(qsizetype films = 100000);

// Writes the fixture, damage included, to that file.
bool writeFixture(const Fixture& fixture, const QString& path, QString* error = nullptr);

// Writes the fixture as <folder>/<name>.mdb and returns that path; an empty
// string and the reason if it cannot.
QString makeFixture(const Fixture& fixture, const QString& folder, QString* error = nullptr);

// The columns of the two tables as the earlier program's catalogue has them.
QList<Column> filmColumns();
QList<Column> settingsColumns();

} // namespace Jet
