#include "editing/Nouv.h"

#include "services/MessageBox.h"

void Nouv::open(MainListAccess& liste)
{
    (void)liste;
    MessageBox::show(nullptr, QStringLiteral("Cette fonction n'est pas encore disponible."));
}
