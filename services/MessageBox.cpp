/*
 * Shows a modal message box and reduces its result to Ok, Yes or No. While recording, no box
 * appears: the request is stored and a queued answer is given, or the default for its buttons when
 * the queue is empty.
 */
#include "services/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace
{

struct Recorder {
    bool recording = false;
    QList<MessageBox::Shown> shown;
    QList<MessageBox::Answer> answers;
};

Recorder& recorder()
{
    static Recorder instance;
    return instance;
}

QMessageBox::Icon toQt(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Icon::Question:
        return QMessageBox::Question;
    case MessageBox::Icon::Information:
        return QMessageBox::Information;
    case MessageBox::Icon::Critical:
        return QMessageBox::Critical;
    case MessageBox::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The answer that changes nothing.
MessageBox::Answer defaultAnswer(MessageBox::Buttons buttons)
{
    return buttons == MessageBox::Buttons::YesNo ? MessageBox::Answer::No : MessageBox::Answer::Ok;
}

MessageBox::Answer recordedAnswer(MessageBox::Buttons buttons)
{
    auto& answers = recorder().answers;
    // Queued answers are not checked against the buttons: a queued Yes is returned even for a box
    // that offers Ok alone.
    return answers.isEmpty() ? defaultAnswer(buttons) : answers.takeFirst();
}

} // namespace

MessageBox::Answer MessageBox::show(QWidget* parent, const QString& text, const QString& title, Icon icon,
                                    Buttons buttons)
{
    if (recorder().recording) {
        // The text is kept as the caller passed it, before line ends are converted, so a test
        // compares it with "\r\n" still inside.
        recorder().shown.append({text, title, icon, buttons});
        return recordedAnswer(buttons);
    }
    QString shownText = text;
    shownText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const auto qtButtons = buttons == Buttons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    QMessageBox box(toQt(icon), title, shownText, qtButtons, parent);
    // Qt would otherwise guess the format, and a file name or other inserted text that looks like
    // HTML would be rendered as markup.
    box.setTextFormat(Qt::PlainText);
    const int result = box.exec();
    // Closing an Ok box in any way gives the same answer.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    // Anything but a click on Yes counts as No, so dismissing the question never agrees to it.
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void MessageBox::setRecording(bool recording)
{
    // Starting afresh, or switching recording off, discards stored boxes and queued answers;
    // queueAnswer() therefore comes after this call.
    recorder() = Recorder{};
    recorder().recording = recording;
}

void MessageBox::queueAnswer(Answer answer)
{
    recorder().answers.append(answer);
}

QList<MessageBox::Shown> MessageBox::takeShown()
{
    return std::exchange(recorder().shown, {});
}
