#pragma once

#include "services/Keyring.h"

#include <QString>
#include <functional>
#include <optional>

class QDialog;

// A keyring for tests, put in the desktop's place for its lifetime. It answers
// at once, late (from a timer), or after asking the user in a modal window of
// its own, as a desktop keyring does when it wants a wallet created first.
class TestKeyring : public Keyring
{
public:
    enum class Behaviour { AtOnce, Late, AsksTheUser };

    // secret: what is stored, or nothing when the keyring holds no such entry.
    TestKeyring(Behaviour behaviour, std::optional<QString> secret);
    ~TestKeyring() override;

    void read(const QString& key, QObject* context, Reply reply) override;

    int reads() const { return m_reads; }
    // Runs inside the keyring's own window while it asks; it must close that window.
    std::function<void(QDialog&)> whileAsking;

private:
    Answer answer() const;

    Behaviour m_behaviour;
    std::optional<QString> m_secret;
    int m_reads = 0;
};

// For its lifetime: an engine that checks passwords, and settings (in Qt's test
// folder, never the user's) that say whether a search password was stored.
class CheckedPassword
{
public:
    explicit CheckedPassword(bool stored = true);
    ~CheckedPassword();
    CheckedPassword(const CheckedPassword&) = delete;
    CheckedPassword& operator=(const CheckedPassword&) = delete;
};
