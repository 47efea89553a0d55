#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>

class Liste;
class QProcess;

// One test case's world: its own program folder, catalogue file and user
// data-source file (ODBCINI), message boxes recorded instead of shown, and no
// splash delay.
class TestCatalogue
{
public:
    // Creates DIVX.mdb from the schema plus sql (the starter rows when sql is empty).
    // The catalogue is mirrored onto a database of the private PostgreSQL
    // server, and the program set to use it, when the test runs with
    // PELIREX_TEST_ENGINE=serveur (see onServer()); reads and writes of the
    // test then go to the server.
    explicit TestCatalogue(const QString& sql = QString());
    // The same, with the program folder made inside parentFolder.
    TestCatalogue(const QString& sql, const QString& parentFolder);
    ~TestCatalogue();

    // Whether this test process runs its cases against a server.
    static bool onServer();
    // Where the mirror lives; empty on the file.
    const QString& serverDatabase() const { return m_serverDatabase; }
    // A connection text that reaches the mirror directly.
    QString serverConnectionText() const;

    QString folder() const { return m_folder.path(); }
    QString databasePath() const;
    QString odbcIniPath() const;
    bool registerDataSource() const;
    // Registers the program's own data-source name, as a previous start of the
    // program in its own process would have (see prepareHost()).
    bool registerHostDataSource() const;

    // Sets up a process that starts the program's main window on this catalogue
    // in a process of its own (see testhost.cpp); arguments follow the folder.
    void prepareHost(QProcess& process, const QStringList& arguments = {}) const;

    // A main window after its start-up sequence; null when start-up failed.
    // beforeLoad runs once the data source is registered and the window made,
    // just before the start-up reads the catalogue.
    std::unique_ptr<Liste> start(const std::function<void(Liste&)>& beforeLoad = {}) const;

    // Direct reads and writes of the file, to check what really is stored.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;
    QList<QStringList> rows(const QString& sql, const QVariantList& params = {}) const;
    bool exec(const QString& sql) const;
    // Makes the database refuse every event ("INSERT", "UPDATE") on table with
    // message, as a read-only catalogue would, until allowWrites().
    bool refuseWrites(const QString& table, const QString& event, const QString& message) const;
    bool allowWrites(const QString& table) const;

    // A field of the main window's settings row as held, pending writes
    // included; and a raw write to it, stored with the next settings write (for
    // values that no window writes).
    static QString setting(Liste& liste, const QString& field);
    static bool setSetting(Liste& liste, const QString& field, const QString& value);

    // SQL for a settings row: nine columns named Col1..Col9, the given flags
    // ("1"/"0", or a null), widths and captions, plus B and C.
    static QString settingsSql(const QStringList& visible = {}, const QStringList& widths = {},
                               const QStringList& names = {}, const QString& b = QStringLiteral("i"));
    // SQL inserting films given as "Titre|Durée|Nb CD" triples.
    static QString filmsSql(const QStringList& films);

private:
    QTemporaryDir m_folder;
    QTemporaryDir m_home; // the user's data-source file lives apart from the program folder
    QString m_serverDatabase;
    void mirrorOnServer();
    QList<QStringList> serverRows(const QString& sql, const QVariantList& params, bool* ok) const;
};
