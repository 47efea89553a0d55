#include "about/frmAbout.h"

#include "services/MessageBox.h"

void frmAbout::open(QWidget* parent)
{
    (void)parent;
    MessageBox::show(nullptr, QStringLiteral("Cette fonction n'est pas encore disponible."));
}
