#pragma once

#include "tests/support/Captions.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

// Small helpers shared by the film dialog tests.
namespace filmtest
{

inline QLineEdit* box(QWidget* dialog, const QString& name)
{
    return dialog->findChild<QLineEdit*>(name);
}

inline QToolButton* button(QWidget* dialog, const QString& name)
{
    return dialog->findChild<QToolButton*>(name);
}

inline QComboBox* nombre(QWidget* dialog)
{
    return dialog->findChild<QComboBox*>(QStringLiteral("nombre"));
}

inline void showActive(QWidget* dialog)
{
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
}

// Runs steps on the modal dialog of type Dialog once the opening command has
// shown it; a dialog left open afterwards is closed so that the command returns.
template <typename Dialog> void whenModal(std::function<void(Dialog&)> steps, bool* seen = nullptr)
{
    QTimer::singleShot(0, [steps, seen] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (seen)
            *seen = dialog != nullptr;
        if (!dialog)
            return;
        steps(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// The rows of a caption table for the controls both film dialogs share.
inline void sharedCaptionRows()
{
    Captions::row("Label1", QStringLiteral("Titre du film :"));
    Captions::row("Label2", QStringLiteral("Durée :"));
    Captions::row("Label3", QStringLiteral("Nombre de CD :"));
    Captions::toolTipRow("duree", QStringLiteral("Entrez la durée sous la forme 1H11"));
    Captions::row("Frame2", QStringLiteral("Données complémentaires"));
    Captions::row("Command4", QStringLiteral("Détail >>>"));
    Captions::toolTipRow("Command4", QStringLiteral("Affiche les données complémentaires"));
}

} // namespace filmtest
