#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>

struct UCollator;

// Titles compare as a French reader expects: case and accents are ignored
// ("eclipse", "École", "Ecran", "Été", "Zorro").
class FrenchCollation
{
public:
    FrenchCollation();
    ~FrenchCollation();
    FrenchCollation(const FrenchCollation&) = delete;
    FrenchCollation& operator=(const FrenchCollation&) = delete;

    int compareUtf8(const char* a, int aLength, const char* b, int bLength) const;
    // A key whose byte order is the collation order (memcmp-comparable).
    QByteArray sortKey(QStringView text) const;

private:
    UCollator* m_collator = nullptr;
};
