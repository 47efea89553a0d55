#pragma once

#include <QString>
#include <utility>
#include <vector>

class FilmList;

// Two titles are the same film's when their keys are equal: case, accents and
// punctuation do not count, blanks are collapsed, and an article at the start
// or put at the end ("Le Parrain", "Parrain (Le)", "Parrain, Le") is dropped.
namespace DuplicateKey
{

QString of(const QString& title);
// The keys of many titles, in their order; a long list is shared with a second core.
std::vector<QString> ofEach(const std::vector<QString>& titles);

// How sure it is that two films are one: the same key and the same running
// time make a probable duplicate, the same key alone a possible one.
enum class Likeness { Different, Possible, Probable };

Likeness compare(const QString& keyA, const QString& runningTimeA, const QString& keyB,
                 const QString& runningTimeB);

// Two films of one list that may be the same film, by their places in the list.
struct Pair {
    int first = 0;
    int second = 0; // after first in the list
    Likeness likeness = Likeness::Possible;
};

// Every pair of films of the list (title, running time) whose keys are equal,
// the probable ones first, each kind in the order of the list. The films are
// grouped by key, so a long list costs one key per film, not one per pair.
// A title with no letter nor digit has no key and pairs with nothing.
std::vector<Pair> pairsAmong(const std::vector<std::pair<QString, QString>>& films);
// The same for the films of a record set, by their positions in its order.
std::vector<Pair> pairsAmong(const FilmList& films);

} // namespace DuplicateKey
