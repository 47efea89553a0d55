#pragma once

#include <QString>

// Two titles are the same film's when their keys are equal: case, accents and
// punctuation do not count, blanks are collapsed, and an article at the start
// or put at the end ("Le Parrain", "Parrain (Le)", "Parrain, Le") is dropped.
namespace DuplicateKey
{

QString of(const QString& title);

// How sure it is that two films are one: the same key and the same running
// time make a probable duplicate, the same key alone a possible one.
enum class Likeness { Different, Possible, Probable };

Likeness compare(const QString& keyA, const QString& runningTimeA, const QString& keyB,
                 const QString& runningTimeB);

} // namespace DuplicateKey
