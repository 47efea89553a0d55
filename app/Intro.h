#pragma once

#include <QDialog>

#include <functional>

class QTimer;

// The splash window shown for one second while the program starts.
class Intro : public QDialog
{
    Q_OBJECT

public:
    explicit Intro(QWidget* parent = nullptr);

    // Shows the splash and waits until it has closed itself. work, when given,
    // runs while the splash is on screen, once it has been drawn; the splash
    // stays until both its interval and the work are over.
    static void showModal(QWidget* parent, const std::function<void()>& work = {});
    static void setIntervalForTests(int milliseconds);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Form_Load();
    void Timer1_Timer();
    void runWork();

    QTimer* m_timer1;
    std::function<void()> m_work;
};
