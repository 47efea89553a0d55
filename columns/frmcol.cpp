#include "columns/frmcol.h"

#include "services/MessageBox.h"

void frmcol::open(MainListAccess& liste)
{
    (void)liste;
    MessageBox::show(nullptr, QStringLiteral("Cette fonction n'est pas encore disponible."));
}
