#include "bench/Workloads.h"

#include "app/Liste.h"

void addFilmAsNewFilmDialog(Liste& liste, const QString& titre, const QString& duree)
{
    RecordSet& films = liste.Adodc1().Recordset();
    films.AddNew();
    films.setField(QStringLiteral("Titre"), titre);
    films.setField(QStringLiteral("Durée"), duree);
    films.setField(QStringLiteral("Nb CD"), QStringLiteral("1"));
    films.Update();
    liste.Adodc1().Refresh();
    liste.ApplyCurrentSort();
    liste.RefreshFilmCount();
}

void modifyFilmAsModifyDialog(Liste& liste, const QString& titre)
{
    RecordSet& films = liste.Adodc1().Recordset();
    films.setField(QStringLiteral("Titre"), titre);
    films.Update();
    liste.Adodc1().Refresh();
    liste.ApplyCurrentSort();
}
