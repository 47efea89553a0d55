#include "report/DataR.h"

#include "services/MessageBox.h"

void DataR::open(QWidget* parent)
{
    (void)parent;
    MessageBox::show(nullptr, QStringLiteral("Cette fonction n'est pas encore disponible."));
}
