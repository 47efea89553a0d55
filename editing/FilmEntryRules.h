#pragma once

#include <QString>

// What may be typed into the film dialogs and what they accept before a film
// is written. Knows nothing of widgets, so both dialogs share it as it stands.
class FilmEntryRules
{
public:
    static constexpr int backspace = 8;
    static constexpr int discarded = 0;

    // A typed character code in, the code to keep out (0 discards it).
    static int FilterRunningTimeKey(int keyAscii);
    static int FilterCdCountKey(int keyAscii);

    // True when none of the three texts is empty; blanks count as filled.
    static bool HasRequiredFields(const QString& titre, const QString& duree, const QString& nombre);
    // True for one digit, a capital "H" and two minute digits from 00 to 59.
    static bool IsRunningTimeValid(const QString& duree);
};
