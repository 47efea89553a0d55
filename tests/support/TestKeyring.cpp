/*
 * Stands in for the desktop keyring and for the engine's password check while a test object lives.
 * TestKeyring puts itself in the process-wide slot, answers read() by its chosen behaviour, and
 * empties the slot when destroyed. CheckedPassword writes the stored flag and switches checking
 * on, then removes the flag and switches checking off.
 */
#include "tests/support/TestKeyring.h"

#include "store/ODBC.h"

#include <QDialog>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

TestKeyring::TestKeyring(Behaviour behaviour, std::optional<QString> secret)
    : m_behaviour(behaviour), m_secret(std::move(secret))
{
    Keyring::setForTests(this);
}

TestKeyring::~TestKeyring()
{
    Keyring::setForTests(nullptr);
}

Keyring::Answer TestKeyring::answer() const
{
    return {m_secret.has_value(), m_secret.value_or(QString())};
}

void TestKeyring::read(const QString& key, QObject* context, Reply reply)
{
    ++m_reads;
    const Answer given = key == QLatin1String("SearchPassword") ? answer() : Answer{};
    switch (m_behaviour) {
    case Behaviour::AtOnce:
        reply(given);
        return;
    case Behaviour::Late:
        // The timer is tied to context: if that is destroyed within the 300 ms, no reply comes.
        QTimer::singleShot(300, context, [reply = std::move(reply), given] { reply(given); });
        return;
    case Behaviour::AsksTheUser: {
        QDialog question;
        question.setWindowTitle(QStringLiteral("Trousseau"));
        // Fires only once exec() below runs its event loop, when the question is already open.
        QTimer::singleShot(0, &question, [this, &question] {
            if (whileAsking)
                whileAsking(question);
            else
                question.reject();
        });
        // The context may be destroyed while the nested event loop runs; the reply is then
        // dropped.
        const QPointer<QObject> alive(context);
        question.exec();
        if (alive)
            reply(given);
        return;
    }
    }
}

namespace
{

void writeStoredFlag(const QVariant& stored)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings settings(QStringLiteral("Pelirex"), QStringLiteral("Pelirex"));
    if (stored.isValid())
        settings.setValue(QStringLiteral("SearchPasswordStored"), stored);
    else
        settings.remove(QStringLiteral("SearchPasswordStored"));
}

} // namespace

CheckedPassword::CheckedPassword(bool stored)
{
    writeStoredFlag(stored);
    ODBC::setEngineChecksPasswordsForTests(true);
}

CheckedPassword::~CheckedPassword()
{
    writeStoredFlag({});
    ODBC::setEngineChecksPasswordsForTests(false);
}
