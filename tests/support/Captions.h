#pragma once

#include <QString>

class QObject;

// The texts a window shows, found by control name, so that each window test
// holds the window's designed captions in one table:
//
//     void captionsAreAsDesigned_data() { Captions::addColumns(); Captions::row("Command1", "&Fermer"); }
//     void captionsAreAsDesigned() { Window window(...); Captions::verifyRow(window); }
namespace Captions
{

// What the user reads on the named control: a window's title; the text of a
// button, label, box or menu entry; a frame's title. The window's own name gives its title.
QString caption(const QObject& window, const QString& control);
QString toolTip(const QObject& window, const QString& control);

// The columns of a caption table, and a row for a caption or for a tool tip.
void addColumns();
void row(const char* control, const QString& text);
void toolTipRow(const char* control, const QString& text);

// Checks the current row of the table against window.
void verifyRow(const QObject& window);

} // namespace Captions
