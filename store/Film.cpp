/*
 * Reads and writes a film's texts by field name, ignoring case, through one lookup that serves
 * const and changeable films alike. An unknown name reads as a null text and is ignored on
 * writing.
 */
#include "store/Film.h"

namespace
{

// The film's field of that name, or null.
template <typename F> auto* fieldOf(F& film, const QString& name)
{
    using Catalogue::Film;
    using Text = std::conditional_t<std::is_const_v<F>, const QString, QString>;
    const auto is = [&](const QString& field) { return name.compare(field, Qt::CaseInsensitive) == 0; };
    Text* none = nullptr;
    if (is(Film::title()))
        return &film.title;
    if (is(Film::runningTime()))
        return &film.runningTime;
    if (is(Film::cdCount()))
        return &film.cdCount;
    // Extra columns count from 1: the name extra(1) leads to extras[0].
    for (int i = 1; i <= Catalogue::extraColumnCount; ++i) {
        if (is(Film::extra(i)))
            return &film.extras[static_cast<size_t>(i - 1)];
    }
    return none;
}

} // namespace

QString Film::value(const QString& field) const
{
    const QString* text = fieldOf(*this, field);
    return text ? *text : QString();
}

void Film::setValue(const QString& field, const QString& value)
{
    if (QString* text = fieldOf(*this, field))
        *text = value;
}

QString listedTitle(const QString& title, const QString& borrower)
{
    // Both values are filled in at once, so a "%2" inside a title stays as it is.
    return borrower.isEmpty() ? title : QStringLiteral("%1  (prêté à %2)").arg(title, borrower);
}
