#pragma once

#include <QDialog>

class QTimer;

// The splash window shown for one second while the program starts.
class Intro : public QDialog
{
    Q_OBJECT

public:
    explicit Intro(QWidget* parent = nullptr);

    static void showModal(QWidget* parent);
    static void setIntervalForTests(int milliseconds);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void Timer1_Timer();

    QTimer* m_timer1;
};
