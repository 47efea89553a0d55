#include "store/DuplicateKey.h"

#include "store/Catalogue.h"
#include "store/RecordSet.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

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

bool sameRunningTime(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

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
    return sameRunningTime(runningTimeA, runningTimeB) ? Likeness::Probable : Likeness::Possible;
}

std::vector<Pair> pairsAmong(const std::vector<std::pair<QString, QString>>& films)
{
    QHash<QString, std::vector<int>> groups;
    groups.reserve(static_cast<qsizetype>(films.size()));
    for (size_t i = 0; i < films.size(); ++i) {
        QString key = of(films[i].first);
        if (!key.isEmpty())
            groups[std::move(key)].push_back(static_cast<int>(i));
    }
    std::vector<Pair> pairs;
    for (const std::vector<int>& group : std::as_const(groups)) {
        for (size_t a = 0; a < group.size(); ++a) {
            for (size_t b = a + 1; b < group.size(); ++b) {
                const bool probable = sameRunningTime(films[static_cast<size_t>(group[a])].second,
                                                      films[static_cast<size_t>(group[b])].second);
                pairs.push_back({group[a], group[b], probable ? Likeness::Probable : Likeness::Possible});
            }
        }
    }
    std::ranges::sort(pairs, [](const Pair& x, const Pair& y) {
        return std::tuple(x.likeness != Likeness::Probable, x.first, x.second) <
               std::tuple(y.likeness != Likeness::Probable, y.first, y.second);
    });
    return pairs;
}

std::vector<Pair> pairsAmong(const RecordSet& films)
{
    const int title = films.fieldIndex(Catalogue::Film::title());
    const int runningTime = films.fieldIndex(Catalogue::Film::runningTime());
    std::vector<std::pair<QString, QString>> list;
    list.reserve(static_cast<size_t>(films.RecordCount()));
    for (int position = 0; position < films.RecordCount(); ++position)
        list.emplace_back(films.valueAt(position, title), films.valueAt(position, runningTime));
    return pairsAmong(list);
}

} // namespace DuplicateKey
