#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// What the program shows while a call to the server takes long: a small
// window that says so and lets the user give up waiting. Until it shows, the
// windows behind keep being drawn and what the user types waits for the call
// to end; once it shows, it alone takes the keyboard and the mouse.
class ServerWaitWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ServerWaitWindow(QWidget* parent = nullptr);

    QPushButton* giveUpButton() const { return m_giveUp; }

    // Makes every call to a server that its windows' thread asks for wait this
    // way, for as long as the object lives (see ServerWait).
    class Installation
    {
    public:
        Installation();
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;
    };

    // How long a call runs before the window shows.
    static constexpr int delayMs = 500;

private:
    QLabel* m_text;
    QPushButton* m_giveUp;
};
