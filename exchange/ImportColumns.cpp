/*
 * Decides which column of an imported file feeds each value of a film, going by the column headers
 * alone. Headers and captions both pass through foldedName, and the name tables are written in
 * that reduced form, so plain equality is enough to compare them. The match function first gathers
 * the accepted names of each wanted value, then walks the headers once from left to right,
 * offering each to the fixed fields, then the extra columns, then the loan fields. A header that
 * nothing takes is listed as ignored, and also as inactive if it names an extra column not in use.
 */
#include "exchange/ImportColumns.h"

#include "store/Catalogue.h"

#include <algorithm>
#include <array>

namespace
{

// Both members are compared as they stand with folded text, so a new row must be entered already
// folded: "realisateur" matches, "Réalisateur" never would. A row with fewer than three other
// names leaves the remaining places null.
struct Names {
    const char* caption;               // folded
    std::array<const char*, 3> others; // unused places are null
};

// The other names under which a caption is known.
QStringList othersOf(const Names& names)
{
    QStringList others;
    for (const char* other : names.others) {
        if (other)
            others << QLatin1String(other);
    }
    return others;
}

// Headers of the title, the running time and the CD count: the field's own
// name, as the grid heads its column, and the other usual names.
std::array<QStringList, 3> fixedNames()
{
    using Catalogue::Film;
    // The order (title, running time, CD count) must stay that of the pointers in match, which
    // pairs the two arrays by index.
    return {QStringList{foldedName(Film::title()), QStringLiteral("title")},
            QStringList{foldedName(Film::runningTime()), QStringLiteral("running time"),
                        QStringLiteral("duration")},
            QStringList{foldedName(Film::cdCount()), QStringLiteral("nombre de cd"),
                        QStringLiteral("nombre cd")}};
}

// Headers of a loan's borrower, its date and its return date, folded.
const std::array<QStringList, 3>& loanNames()
{
    // Built on the first call and then reused, since match asks for it for every header. The order
    // must stay that of the loan pointers there.
    static const std::array<QStringList, 3> names{
        // Not « En prêt »: a column of the list that often holds only « oui ».
        QStringList{"prete a", "emprunteur", "loaned", "loaned to", "borrower"},
        QStringList{"prete le", "date du pret", "loan date", "lend date"},
        QStringList{"retour prevu", "due date"}};
    return names;
}

// English names of the usual extra columns, as catalogue programs head them.
const std::array englishNames{
    Names{"realisateur", {"director"}},
    Names{"genre", {"genres"}},
    Names{"en pret", {"loaned", "loaned to", "lent"}},
    Names{"acteur principal", {"cast", "actors", "main actor"}},
    Names{"acteurs", {"cast", "actors"}},
    Names{"date", {"year", "production year", "release date"}},
    Names{"annee", {"year", "production year"}},
    Names{"qualite", {"quality"}},
    Names{"codec video", {"video codec"}},
    Names{"codec audio", {"audio codec"}},
    Names{"taille du fichier", {"file size", "size"}},
    Names{"nationalite", {"nationality", "country"}},
    Names{"pays", {"country", "nationality"}},
    Names{"commentaire", {"comment", "comments"}},
    Names{"commentaires", {"comments", "comment"}},
    Names{"format", {"format"}},
    Names{"support", {"medium"}},
    Names{"langue", {"language", "languages", "language tracks"}},
    Names{"langues", {"languages", "language", "language tracks"}},
    Names{"sous-titres", {"subtitles", "subtitle languages"}},
    Names{"producteur", {"producer"}},
    Names{"scenariste", {"writer"}},
    Names{"compositeur", {"composer"}},
    Names{"studio", {"studio"}},
    Names{"note", {"rating", "personal rating"}},
    Names{"resume", {"plot summary", "plot", "summary"}},
    Names{"mots-cles", {"keywords"}},
    Names{"emplacement", {"location"}},
    Names{"date d'achat", {"purchase date"}},
    Names{"prix", {"purchase price", "price"}},
};

// Every folded name under which a caption is recognised.
QStringList namesOf(const QString& caption)
{
    const QString folded = foldedName(caption);
    // The caption's own name is in the list even when englishNames does not know it, so a column
    // the user named freely is still found.
    QStringList names{folded};
    for (const Names& known : englishNames) {
        if (folded == QLatin1String(known.caption))
            names << othersOf(known);
    }
    return names;
}

} // namespace

QString foldedName(const QString& name)
{
    // Decomposition splits "é" into "e" and a combining accent, which the loop then drops as a
    // non-spacing mark. The typographic apostrophe becomes the plain one, so "Date d’achat" gives
    // "date d'achat".
    const QString decomposed = name.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c == QChar(u'’') ? QLatin1Char('\'') : c;
    }
    return folded.toCaseFolded().simplified();
}

ImportColumns ImportColumns::match(const QStringList& headers, const QStringList& extraCaptions,
                                   const QStringList& inactiveCaptions)
{
    QStringList inactiveNames;
    for (const QString& caption : inactiveCaptions) {
        if (!caption.trimmed().isEmpty())
            inactiveNames << namesOf(caption);
    }
    ImportColumns columns;
    // One place per caption, used or not, so that extras, extraNames and the caller's captions
    // share the same index.
    columns.extras.assign(static_cast<size_t>(extraCaptions.size()), none);
    // A blank caption gets an empty list: namesOf would return a list holding an empty text, and a
    // header without a title would then match it.
    std::vector<QStringList> extraNames;
    for (const QString& caption : extraCaptions)
        extraNames.push_back(caption.trimmed().isEmpty() ? QStringList() : namesOf(caption));

    const std::array fixed{&columns.title, &columns.runningTime, &columns.cdCount};
    const std::array<QStringList, fixed.size()> fixedHeaders = fixedNames();
    for (int column = 0; column < headers.size(); ++column) {
        const QString folded = foldedName(headers.at(column));
        bool used = false;
        for (size_t i = 0; i < fixed.size() && !used; ++i) {
            // A field already fed refuses later columns. With two "Title" headers, column 0 feeds
            // the title and column 1 goes on to the tests below.
            if (*fixed.at(i) == none && fixedHeaders.at(i).contains(folded)) {
                *fixed.at(i) = column;
                used = true;
            }
        }
        for (size_t i = 0; i < extraNames.size() && !used; ++i) {
            // Several captions can share a name; the first one still free takes the column. With
            // the extras "Acteur principal" and "Acteurs", the headers "Cast" and "Actors" feed
            // them in that order.
            if (columns.extras.at(i) == none && extraNames.at(i).contains(folded)) {
                columns.extras.at(i) = column;
                used = true;
            }
        }
        const std::array loan{&columns.borrower, &columns.lentOn, &columns.dueOn};
        // Unlike the loops above, this one does not stop at a used column: "Loaned to" can feed
        // the extra column "En prêt" and the borrower at once.
        for (size_t i = 0; i < loan.size(); ++i) {
            if (*loan.at(i) == none && loanNames().at(i).contains(folded)) {
                *loan.at(i) = column;
                used = true;
            }
        }
        if (used)
            continue;
        // Filled together with ignored, so the same index in both lists describes the same column.
        columns.ignoredAt.push_back(column);
        columns.ignored << (folded.isEmpty() ? QStringLiteral("colonne %1 sans titre").arg(column + 1)
                                             : headers.at(column));
        if (!folded.isEmpty() && inactiveNames.contains(folded))
            columns.inactive << headers.at(column);
    }
    return columns;
}
