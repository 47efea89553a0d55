#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The desktop keyring, read one secret at a time and never while the caller
// waits: a keyring may answer late, or first ask the user something in a window
// of its own (a wallet to create or unlock).
class Keyring
{
public:
    struct Answer {
        bool found = false;
        QString secret;
    };
    using Reply = std::function<void(const Answer&)>;

    Keyring() = default;
    virtual ~Keyring() = default;
    Keyring(const Keyring&) = delete;
    Keyring& operator=(const Keyring&) = delete;

    // Starts reading the secret kept under key for the program. reply runs later,
    // on the user-interface thread, and only while context still exists.
    virtual void read(const QString& key, QObject* context, Reply reply) = 0;

    // The keyring the program uses: the desktop's, or the one a test put in its place.
    static Keyring& current();
    // nullptr gives the desktop's keyring back.
    static void setForTests(Keyring* keyring);
};
