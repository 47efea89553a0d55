/*
 * Looks up a control in a window by object name and turns what it shows into one string a test can
 * compare. A test's data function declares the columns with addColumns() and adds its rows;
 * verifyRow() then fetches the current row and goes through caption() or toolTip(), both of which
 * rely on find().
 */
#include "tests/support/Captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

namespace Captions
{

namespace
{

// findChild() searches descendants only, so the window's own name is compared first. Null when
// nothing matches.
const QObject* find(const QObject& window, const QString& control)
{
    return window.objectName() == control ? &window : window.findChild<QObject*>(control);
}

} // namespace

QString caption(const QObject& window, const QString& control)
{
    const QObject* found = find(window, control);
    // Must come before the window test: a QMenu is itself a popup window, and would otherwise
    // answer with its window title.
    if (const auto* menu = qobject_cast<const QMenu*>(found))
        return menu->title();
    if (const auto* widget = qobject_cast<const QWidget*>(found); widget && widget->isWindow())
        return widget->windowTitle();
    if (const auto* button = qobject_cast<const QAbstractButton*>(found))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(found))
        return label->text();
    if (const auto* box = qobject_cast<const QLineEdit*>(found))
        return box->text();
    if (const auto* list = qobject_cast<const QComboBox*>(found))
        return list->currentText();
    if (const auto* frame = qobject_cast<const QGroupBox*>(found))
        return frame->title();
    if (const auto* action = qobject_cast<const QAction*>(found))
        return action->text();
    // Reached for an unknown name as well, since qobject_cast of null gives null. The name in the
    // text then shows up in the failed comparison.
    return QStringLiteral("(pas de texte pour %1)").arg(control);
}

QString toolTip(const QObject& window, const QString& control)
{
    const QObject* found = find(window, control);
    if (const auto* widget = qobject_cast<const QWidget*>(found))
        return widget->toolTip();
    // An action without a tool tip of its own answers with one Qt derives from its text.
    if (const auto* action = qobject_cast<const QAction*>(found))
        return action->toolTip();
    return QStringLiteral("(pas de bulle pour %1)").arg(control);
}

void addColumns()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("isToolTip");
    QTest::addColumn<QString>("text");
}

void row(const char* control, const QString& text)
{
    QTest::newRow(control) << QString::fromLatin1(control) << false << text;
}

void toolTipRow(const char* control, const QString& text)
{
    // The suffix keeps this tag apart from the caption row of the same control: "Command1, bulle"
    // beside "Command1".
    QTest::addRow("%s, bulle", control) << QString::fromLatin1(control) << true << text;
}

void verifyRow(const QObject& window)
{
    QFETCH(QString, control);
    QFETCH(bool, isToolTip);
    QFETCH(QString, text);
    QCOMPARE(isToolTip ? toolTip(window, control) : caption(window, control), text);
}

} // namespace Captions
