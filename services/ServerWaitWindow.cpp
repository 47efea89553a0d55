#include "services/ServerWaitWindow.h"

#include "services/Design.h"
#include "services/MessageBox.h"
#include "store/ServerWait.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// Turns the event loop of the windows' thread until the call ends or the user
// gives up. Before the window shows, input stays queued for after the call;
// timers and paints go on.
bool waitForServer(ServerWait::Call& call)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    call.setWake([dispatcher] { dispatcher->wakeUp(); });
    const auto stopWaking = qScopeGuard([&call] { call.setWake({}); });
    bool givenUp = false;
    // Owned by the window it stands over, which may go first.
    QPointer<ServerWaitWindow> window;
    const auto closeWindow = qScopeGuard([&window] { delete window.data(); });
    QTimer showing;
    showing.setSingleShot(true);
    QObject::connect(&showing, &QTimer::timeout, [&window, &givenUp] {
        window = new ServerWaitWindow(QApplication::activeWindow());
        QObject::connect(window.data(), &QDialog::rejected, [&givenUp] { givenUp = true; });
        window->show();
    });
    showing.start(ServerWaitWindow::delayMs - static_cast<int>(ServerWait::quickCall.count()));
    while (!call.hasEnded() && !givenUp) {
        QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
        if (!window)
            flags |= QEventLoop::ExcludeUserInputEvents;
        QCoreApplication::processEvents(flags);
    }
    return !givenUp;
}

} // namespace

ServerWaitWindow::ServerWaitWindow(QWidget* parent)
    : QDialog(parent), m_text(new QLabel(this)), m_giveUp(new QPushButton(this))
{
    setObjectName(QStringLiteral("ServerWaitWindow"));
    setWindowTitle(MessageBox::programTitle());
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_text->setObjectName(QStringLiteral("Label1"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setText(QStringLiteral("Attente du serveur…\nIl ne répond pas encore : vous pouvez attendre ou "
                                   "abandonner ce qui est en cours."));
    m_giveUp->setObjectName(QStringLiteral("Command1"));
    m_giveUp->setText(QStringLiteral("&Abandonner"));
    // Keys typed while waiting must not give up by chance: only the access
    // key, Escape or a click do.
    m_giveUp->setAutoDefault(false);
    m_giveUp->setFocusPolicy(Qt::NoFocus);
    connect(m_giveUp, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_giveUp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    adjustSize();
    setFixedSize(size());
    Design::centreOnScreen(*this);
}

ServerWaitWindow::Installation::Installation()
{
    ServerWait::setWaiter(waitForServer);
}

ServerWaitWindow::Installation::~Installation()
{
    ServerWait::setWaiter({});
}
