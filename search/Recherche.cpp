#include "search/Recherche.h"

#include "services/MessageBox.h"

void Recherche::open(QWidget* parent)
{
    (void)parent;
    MessageBox::show(nullptr, QStringLiteral("Cette fonction n'est pas encore disponible."));
}
