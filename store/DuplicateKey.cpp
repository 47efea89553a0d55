#include "store/DuplicateKey.h"

#include <QRegularExpression>

namespace DuplicateKey
{

namespace
{

// Lower case without accents; ligatures spelled out, typographic apostrophes made plain.
QString folded(const QString& title)
{
    const QString decomposed = title.normalized(QString::NormalizationForm_KD);
    QString text;
    text.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == QChar(u'’') || c == QChar(u'‘') || c == QChar(u'`'))
            text += QLatin1Char('\'');
        else
            text += c;
    }
    text = text.toCaseFolded();
    text.replace(QChar(u'œ'), QLatin1String("oe"));
    text.replace(QChar(u'æ'), QLatin1String("ae"));
    return text.simplified();
}

// Everything but letters, digits and apostrophes becomes a blank.
QString wordsOnly(const QString& text)
{
    QString words = text;
    for (QChar& c : words) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('\''))
            c = QLatin1Char(' ');
    }
    return words.simplified();
}

const QString articles = QStringLiteral("le|la|les|l'|un|une|des|the");

} // namespace

QString of(const QString& title)
{
    const QString text = folded(title);
    // Only an article set apart at the end by a comma or parentheses counts:
    // "Il était une fois dans l'Ouest, la" but not "Loin de la".
    static const QRegularExpression trailing(
        QStringLiteral("^(.+?)\\s*(?:,|\\()\\s*(?:%1)\\s*\\)?$").arg(articles));
    static const QRegularExpression leading(QStringLiteral("^(?:l' ?|(?:%1) )(.+)$").arg(articles));
    QString words;
    const QRegularExpressionMatch atEnd = trailing.match(text);
    if (atEnd.hasMatch()) {
        words = wordsOnly(atEnd.captured(1));
    } else {
        words = wordsOnly(text);
        const QRegularExpressionMatch atStart = leading.match(words);
        if (atStart.hasMatch())
            words = atStart.captured(1);
    }
    words.remove(QLatin1Char('\''));
    return words.simplified();
}

Likeness compare(const QString& keyA, const QString& runningTimeA, const QString& keyB,
                 const QString& runningTimeB)
{
    if (keyA != keyB)
        return Likeness::Different;
    return runningTimeA.trimmed().compare(runningTimeB.trimmed(), Qt::CaseInsensitive) == 0
               ? Likeness::Probable
               : Likeness::Possible;
}

} // namespace DuplicateKey
