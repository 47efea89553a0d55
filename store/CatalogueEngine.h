#pragma once

#include "store/CatalogueSession.h"

#include <QString>

// What differs between a list kept in a file and a list shared on a server,
// for the catalogue alone: CatalogueSession::open() chooses one of the two from
// its target, once, and hands it every step that differs; nothing above the
// catalogue asks which engine it holds. The SQL the engines differ in is
// SqlDialect's.
class CatalogueEngine
{
public:
    using TransferFailure = CatalogueSession::TransferFailure;
    using TransferOutcome = CatalogueSession::TransferOutcome;

    // The engines hold no state of their own: one of each serves every session.
    static const CatalogueEngine& forTarget(const CatalogueTarget& target);
    virtual ~CatalogueEngine() = default;

    // Before the first open(), what the program must provide for this engine.
    virtual bool prepare(const CatalogueSession::OpeningNeeds& needs, QString* problem) const = 0;
    // Before the tables are opened (the file's lock and conversions), and once
    // they are (the file's check that it is its own; the loans, and a server's rules).
    virtual bool beforeTables(CatalogueSession& session, QString* error) const = 0;
    virtual bool afterTables(CatalogueSession& session, QString* error) const = 0;
    // Whether the one-program lock on the file outlives a hold of it.
    virtual bool keepsLock() const = 0;
    // The file that films added through the main list's connection can be read
    // from directly; empty when they are read through the connection.
    virtual QString directFile(const CatalogueSession& session) const = 0;
    virtual QString description(const CatalogueTarget& target) const = 0;

    virtual bool keepsListIn(const CatalogueSession& session, const QString& path) const = 0;
    virtual TransferFailure backUp(const CatalogueSession& session, const QString& path,
                                   QString* error) const = 0;
    virtual TransferOutcome restore(CatalogueSession& session, const QString& staged,
                                    CatalogueSession::RestoreSteps& steps) const = 0;

    virtual QString failedStartReason(const QString& openError) const = 0;
    virtual QString refusalDetail(const QString& error) const = 0;

    // The list could not be opened again after a restore: what the user reads.
    static QString cannotReopenText(const QString& reason);
};

class FileEngine final : public CatalogueEngine
{
public:
    bool prepare(const CatalogueSession::OpeningNeeds& needs, QString* problem) const override;
    bool beforeTables(CatalogueSession& session, QString* error) const override;
    bool afterTables(CatalogueSession& session, QString* error) const override;
    bool keepsLock() const override { return true; }
    QString directFile(const CatalogueSession& session) const override { return session.filePath(); }
    QString description(const CatalogueTarget&) const override { return {}; }
    bool keepsListIn(const CatalogueSession& session, const QString& path) const override;
    TransferFailure backUp(const CatalogueSession& session, const QString& path,
                           QString* error) const override;
    TransferOutcome restore(CatalogueSession& session, const QString& staged,
                            CatalogueSession::RestoreSteps& steps) const override;
    QString failedStartReason(const QString&) const override { return {}; }
    QString refusalDetail(const QString& error) const override;

private:
    static bool lock(CatalogueSession& session, QString* error);
    static bool convertAccessList(CatalogueSession& session, QString* error);
    static bool checkOpenedFile(CatalogueSession& session, QString* error);
};

class ServerEngine final : public CatalogueEngine
{
public:
    bool prepare(const CatalogueSession::OpeningNeeds& needs, QString* problem) const override;
    bool beforeTables(CatalogueSession&, QString*) const override { return true; }
    bool afterTables(CatalogueSession& session, QString* error) const override;
    bool keepsLock() const override { return false; }
    QString directFile(const CatalogueSession&) const override { return {}; }
    QString description(const CatalogueTarget& target) const override;
    bool keepsListIn(const CatalogueSession&, const QString&) const override { return false; }
    TransferFailure backUp(const CatalogueSession& session, const QString& path,
                           QString* error) const override;
    TransferOutcome restore(CatalogueSession& session, const QString& staged,
                            CatalogueSession::RestoreSteps& steps) const override;
    QString failedStartReason(const QString& openError) const override;
    QString refusalDetail(const QString& error) const override;

private:
    static void openLoans(CatalogueSession& session);
    static void keepRules(CatalogueSession& session);
};
