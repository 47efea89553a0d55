#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Which column of an imported file feeds which value of a film. Headers are
// matched without regard to case, accents or repeated blanks; each extra
// column is found by its caption or by the English name that the common
// catalogue programs give it ("Director" for "Réalisateur").
struct ImportColumns {
    static constexpr int none = -1;

    int title = none;
    int runningTime = none;
    int cdCount = none;
    std::vector<int> extras; // by extra column, counted from 0
    // A film's loan: the borrower (a column that may feed an extra column
    // too, « En prêt »), the date it was lent and the date it is due back.
    int borrower = none;
    int lentOn = none;
    int dueOn = none;
    QStringList ignored;        // headers of the columns that feed nothing
    std::vector<int> ignoredAt; // and where they are
    QStringList inactive;       // of those, the ones named after an extra column not in use

    // extraCaptions holds one caption per extra column, empty for a column
    // that is not in use; inactiveCaptions the captions of the columns not in
    // use. The first column that matches a value feeds it.
    static ImportColumns match(const QStringList& headers, const QStringList& extraCaptions,
                               const QStringList& inactiveCaptions = {});
};

// A header or caption reduced for comparison: "  Durée " and "DUREE" give the same text.
QString foldedName(const QString& name);
