#include "backup/frmcopie.h"

#include "services/MessageBox.h"

void frmcopie::open(MainListAccess& liste)
{
    (void)liste;
    MessageBox::show(nullptr, QStringLiteral("Cette fonction n'est pas encore disponible."));
}
