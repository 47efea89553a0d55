#include "editing/Modif.h"

#include "services/MessageBox.h"

void Modif::open(MainListAccess& liste)
{
    (void)liste;
    MessageBox::show(nullptr, QStringLiteral("Cette fonction n'est pas encore disponible."));
}
