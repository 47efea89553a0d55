/*
 * Reduces a film title to a key and pairs the films whose keys are equal. A title is folded to
 * plain lower case, then loses its punctuation and its article, taken from the end if one is set
 * apart there and otherwise from the start. The pairing gets its keys through ofEach, sorts them
 * so that equal ones are neighbours, and grades each pair by running time.
 */
#include "store/DuplicateKey.h"

#include "store/Catalogue.h"
#include "store/FilmList.h"
#include "store/TwoCores.h"

#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace DuplicateKey
{

namespace
{

bool isAscii(const QString& text)
{
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x80; });
}

// Lower case without accents; ligatures spelled out, typographic apostrophes made plain.
QString folded(const QString& title)
{
    // Most titles are plain ASCII, which has nothing to decompose.
    if (isAscii(title)) {
        // For ASCII text this gives the same result as the longer path below, backtick included.
        // The two must stay in step, or "Etoile" and "Étoile" would get different keys.
        QString text = title.toLower();
        text.replace(QLatin1Char('`'), QLatin1Char('\''));
        return text.simplified();
    }
    // Compatibility decomposition splits "é" into "e" and a combining accent, which the loop
    // drops, and turns "Alien³" into "Alien3".
    const QString decomposed = title.normalized(QString::NormalizationForm_KD);
    QString text(decomposed.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const bool apostrophe = c == QChar(u'’') || c == QChar(u'‘') || c == QChar(u'`');
        *out++ = apostrophe ? QLatin1Char('\'') : c;
    }
    text.truncate(out - text.constData());
    text = std::move(text).toCaseFolded();
    // Only the small ligatures are looked for, so this has to follow the case folding that turns
    // "Œ" into "œ".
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

// Matched against folded text, so written in lower case. The list in withoutLeadingArticle holds
// the same words except l', which is tested apart there.
const QString articles = QStringLiteral("le|la|les|l'|un|une|des|the");

// The words after a leading article, or all of them when none leads or nothing follows it.
QString withoutLeadingArticle(const QString& words)
{
    static const QStringList leading{"le", "la", "les", "un", "une", "des", "the"};
    qsizetype start = 0;
    if (words.startsWith(QLatin1String("l'"))) {
        // "l'ouest" is cut after 2 characters, "l' ouest" after 3.
        start = words.size() > 2 && words.at(2) == QLatin1Char(' ') ? 3 : 2;
    } else {
        const qsizetype space = words.indexOf(QLatin1Char(' '));
        if (space > 0 && leading.contains(QStringView(words).left(space)))
            start = space + 1;
    }
    // A title that is nothing but an article, such as "l'", keeps it rather than becoming empty.
    return start > 0 && start < words.size() ? words.mid(start) : words;
}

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
    static thread_local const QRegularExpression trailing(
        QStringLiteral("^(.+?)\\s*(?:,|\\()\\s*(?:%1)\\s*\\)?$").arg(articles));
    // The pattern needs a comma or an opening parenthesis, so a title with neither skips the
    // costlier match.
    const bool setApart = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('('));
    const QRegularExpressionMatch atEnd = setApart ? trailing.match(text) : QRegularExpressionMatch();
    QString words = atEnd.hasMatch() ? wordsOnly(atEnd.captured(1)) : withoutLeadingArticle(wordsOnly(text));
    // Taken out only now, because a leading l' is recognised by its apostrophe. "Rock ' Roll" is
    // left with two blanks here, which the last step collapses.
    words.remove(QLatin1Char('\''));
    return words.simplified();
}

std::vector<QString> ofEach(const std::vector<QString>& titles)
{
    // Sized beforehand, so that each range fills its own slots and nothing is reallocated
    // meanwhile.
    std::vector<QString> keys(titles.size());
    TwoCores::share(titles.size(), [&titles, &keys](int, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            keys[i] = of(titles[i]);
    });
    return keys;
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
    // Sorted by key, the films of one key follow each other, in the order of the list.
    std::vector<QString> titles;
    titles.reserve(films.size());
    for (const auto& film : films)
        titles.push_back(film.first);
    std::vector<QString> keys = ofEach(titles);
    std::vector<std::pair<QString, int>> keyed;
    keyed.reserve(films.size());
    for (size_t i = 0; i < films.size(); ++i) {
        if (!keys[i].isEmpty())
            keyed.emplace_back(std::move(keys[i]), static_cast<int>(i));
    }
    // Ties on the key are ordered by place in the list, which is why first is below second in each
    // pair.
    std::ranges::sort(keyed);
    std::vector<Pair> pairs;
    for (auto group = keyed.begin(); group != keyed.end();) {
        const auto end = std::find_if(group, keyed.end(),
                                      [&group](const auto& film) { return film.first != group->first; });
        // Films at places 0, 4 and 7 with one key give (0,4), (0,7) and (4,7): n films make
        // n(n-1)/2 pairs.
        for (auto a = group; a != end; ++a) {
            for (auto b = a + 1; b != end; ++b) {
                const bool probable = sameRunningTime(films[static_cast<size_t>(a->second)].second,
                                                      films[static_cast<size_t>(b->second)].second);
                pairs.push_back({a->second, b->second, probable ? Likeness::Probable : Likeness::Possible});
            }
        }
        group = end;
    }
    // False sorts before true, so the probable pairs lead.
    std::ranges::sort(pairs, [](const Pair& x, const Pair& y) {
        return std::tuple(x.likeness != Likeness::Probable, x.first, x.second) <
               std::tuple(y.likeness != Likeness::Probable, y.first, y.second);
    });
    return pairs;
}

std::vector<Pair> pairsAmong(const FilmList& films)
{
    std::vector<std::pair<QString, QString>> list;
    list.reserve(static_cast<size_t>(films.count()));
    for (int row = 0; row < films.count(); ++row)
        list.emplace_back(films.titleAt(row), films.runningTimeAt(row));
    return pairsAmong(list);
}

} // namespace DuplicateKey
