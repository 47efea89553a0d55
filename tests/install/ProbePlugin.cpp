// Loaded by Qt into an installed, unmodified pelirex (QT_QPA_GENERIC_PLUGINS=
// pelirexprobe:<task>), it looks at the program's windows as a user would and
// prints what it sees:
//   "message=<title>|<text>" for each message box, which it then closes;
//   "films=<count>" and one "film=<title>" per grid row once the list shows,
//   then quits the program as its menu does.
// Task "add=<title>" first adds that film through the new-film dialog.
#include <QApplication>
#include <QComboBox>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

namespace
{

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QWidget* shownWindow(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == name)
            return window;
    return nullptr;
}

// Clicks after the current timer tick: a click can open a modal dialog.
void clickLater(QAbstractButton* button)
{
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

class Probe : public QObject
{
public:
    explicit Probe(const QString& task)
        : m_titleToAdd(task.startsWith(QLatin1String("add=")) ? task.mid(4) : QString())
    {
        connect(&m_timer, &QTimer::timeout, this, &Probe::look);
        m_timer.start(100);
    }

private:
    void look()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                out() << "message=" << box->windowTitle() << '|'
                      << box->text().replace(QLatin1Char('\n'), QLatin1String("\\n")) << Qt::endl;
                clickLater(box->buttons().constFirst());
                return;
            }
        }
        if (QWidget* nouv = shownWindow(QStringLiteral("Nouv")); nouv && !m_filled) {
            nouv->findChild<QLineEdit*>(QStringLiteral("titre"))->setText(m_titleToAdd);
            nouv->findChild<QLineEdit*>(QStringLiteral("duree"))->setText(QStringLiteral("1H45"));
            nouv->findChild<QComboBox*>(QStringLiteral("nombre"))->setCurrentText(QStringLiteral("2"));
            clickLater(nouv->findChild<QToolButton*>(QStringLiteral("Command2"))); // "&Ajouter et fermer"
            m_filled = true;
            return;
        }
        QWidget* liste = shownWindow(QStringLiteral("Liste"));
        if (!liste || QApplication::activeModalWidget())
            return;
        if (!m_titleToAdd.isEmpty() && !m_filled) {
            if (!m_asked)
                clickLater(liste->findChild<QPushButton*>(QStringLiteral("Command1"))); // "Nouveau"
            m_asked = true;
            return;
        }
        printList(*liste);
        m_timer.stop();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

    static void printList(QWidget& liste)
    {
        out() << "films=" << liste.findChild<QLineEdit*>(QStringLiteral("Text1"))->text() << '\n';
        const QAbstractItemModel* grid =
            liste.findChild<QWidget*>(QStringLiteral("DataGrid1"))->findChild<QTableView*>()->model();
        int titleColumn = 0;
        for (int column = 0; column < grid->columnCount(); ++column)
            if (grid->headerData(column, Qt::Horizontal).toString() == QLatin1String("Titre"))
                titleColumn = column;
        for (int row = 0; row < grid->rowCount(); ++row)
            out() << "film=" << grid->index(row, titleColumn).data().toString() << '\n';
        out().flush();
    }

    QTimer m_timer;
    const QString m_titleToAdd;
    bool m_asked = false;
    bool m_filled = false;
};

} // namespace

class ProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")

public:
    QObject* create(const QString& key, const QString& task) override
    {
        if (key != QLatin1String("pelirexprobe"))
            return nullptr;
        // Qt hands the text after the colon over as Latin-1; the shell wrote UTF-8.
        return new Probe(QString::fromUtf8(task.toLatin1()));
    }
};

#include "ProbePlugin.moc"
