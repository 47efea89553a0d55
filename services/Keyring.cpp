/*
 * Reads secrets through QtKeychain jobs that answer by signal, behind an interface whose
 * implementation a test can replace.
 */
#include "services/Keyring.h"

#include <qt6keychain/keychain.h>

namespace
{

class DesktopKeyring : public Keyring
{
public:
    void read(const QString& key, QObject* context, Reply reply) override
    {
        auto* job = new QKeychain::ReadPasswordJob(QStringLiteral("Pelirex"), context);
        job->setAutoDelete(true);
        // Without a keyring the job then fails instead of turning to unencrypted storage.
        job->setInsecureFallback(false);
        job->setKey(key);
        // Naming context as receiver drops the reply if context is destroyed first.
        QObject::connect(job, &QKeychain::Job::finished, context, [job, reply = std::move(reply)] {
            // Every error, a missing entry included, becomes found = false with an empty secret.
            const bool found = job->error() == QKeychain::NoError;
            reply({found, found ? job->textData() : QString()});
        });
        job->start();
    }
};

Keyring*& replacement()
{
    // Held but not owned: whoever sets a replacement keeps it alive while it is in use.
    static Keyring* keyring = nullptr;
    return keyring;
}

} // namespace

Keyring& Keyring::current()
{
    static DesktopKeyring desktop;
    return replacement() ? *replacement() : desktop;
}

void Keyring::setForTests(Keyring* keyring)
{
    replacement() = keyring;
}
