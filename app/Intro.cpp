#include "app/Intro.h"

#include "services/PictureBox.h"
#include "services/Twips.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <utility>

namespace
{

int& interval()
{
    static int milliseconds = 1000;
    return milliseconds;
}

} // namespace

Intro::Intro(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_timer1(new QTimer(this))
{
    setWindowTitle(QStringLiteral("PELIREX"));
    setFixedSize(Twips::toPixelsX(5700), Twips::toPixelsY(3690));
    setBackgroundRole(QPalette::Window);
    auto* picture = new QLabel(this);
    picture->setGeometry(rect());
    picture->setPixmap(svgPixmap(QStringLiteral(":/icons/intro.svg"), size()));
    m_timer1->setSingleShot(true);
    m_timer1->setTimerType(Qt::PreciseTimer);
    connect(m_timer1, &QTimer::timeout, this, &Intro::Timer1_Timer);
}

void Intro::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loaded when shown: the timer then always ticks inside the modal loop.
    if (!m_timer1->isActive())
        Form_Load();
}

void Intro::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Queued, so that the drawn splash reaches the screen before the work starts.
    if (m_work)
        QMetaObject::invokeMethod(this, &Intro::runWork, Qt::QueuedConnection);
}

void Intro::runWork()
{
    if (const auto work = std::exchange(m_work, {}))
        work();
}

void Intro::Form_Load()
{
    m_timer1->setInterval(interval());
    m_timer1->start();
}

void Intro::Timer1_Timer()
{
    accept();
}

void Intro::showModal(QWidget* parent, const std::function<void()>& work)
{
    // A loop of our own rather than exec(): the tick may come while the window
    // is still being shown, and must then not leave a loop waiting forever.
    Intro intro(parent);
    intro.m_work = work;
    intro.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(&intro, &QDialog::finished, &loop, &QEventLoop::quit);
    intro.show();
    if (intro.isVisible())
        loop.exec();
    intro.runWork(); // when the tick came before the splash was ever drawn
}

void Intro::setIntervalForTests(int milliseconds)
{
    interval() = milliseconds;
}
