#pragma once

#include <QList>
#include <QString>

class QWidget;

// The one way the program shows a message box. Tests switch it to recording:
// nothing is shown, each box is kept for reading, and queued answers reply.
class MessageBox
{
public:
    enum class Icon { None, Question, Information, Critical };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };

    struct Shown {
        QString text;
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
    };

    static QString programTitle() { return QStringLiteral("Pelirex"); }

    static Answer show(QWidget* parent, const QString& text, const QString& title = programTitle(),
                       Icon icon = Icon::None, Buttons buttons = Buttons::Ok);

    // Test double.
    static void setRecording(bool recording);
    static void queueAnswer(Answer answer);
    static QList<Shown> takeShown();
};
