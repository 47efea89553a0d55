/*
 * Asks who borrows a film and, if wanted, when it is due back. The dialog saves nothing: once it
 * is accepted, the caller reads borrower and dueDate. Typing in the name box runs offerNames,
 * which proposes known borrowers through the completer, while any change of its text runs
 * updateOk, which allows lending only with a name. The accept method has the last word and keeps
 * the dialog open on a due date already past.
 */
#include "loans/frmpret.h"

#include "services/MessageBox.h"
#include "store/FilmLoans.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

namespace
{

// Matches typed text against folded names but puts the name as written in the box.
class BorrowerCompleter : public QCompleter
{
public:
    using QCompleter::QCompleter;
    // QCompleter's own version returns the text of the completion role, which here is the folded
    // name; that would end up in the box.
    QString pathFromIndex(const QModelIndex& index) const override
    {
        return index.data(Qt::DisplayRole).toString();
    }
};

constexpr int foldedRole = Qt::UserRole + 1;

// The parent owns the model, and the model owns its items. Each item carries the name as written
// for display and its folded form under foldedRole for matching.
QStandardItemModel* namesModel(const QStringList& borrowers, QObject* parent)
{
    auto* model = new QStandardItemModel(parent);
    for (const QString& name : borrowers) {
        auto* item = new QStandardItem(name);
        item->setData(FilmLoans::foldedName(name), foldedRole);
        model->appendRow(item);
    }
    return model;
}

} // namespace

frmpret::frmpret(const QString& title, const QStringList& borrowers, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmpret"));
    setWindowTitle(QStringLiteral("Prêter le film"));
    auto* form = new QFormLayout(this);
    auto* film = new QLabel(QStringLiteral("« %1 »").arg(title), this);
    // Without this the label could take a title containing tags for rich text and not show it as
    // written.
    film->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Film :"), film);

    m_borrower = new QLineEdit(this);
    m_borrower->setObjectName(QStringLiteral("txtEmprunteur"));
    m_completer = new BorrowerCompleter(namesModel(borrowers, this), this);
    m_completer->setCompletionRole(foldedRole);
    m_completer->setCaseSensitivity(Qt::CaseSensitive); // the folded names are compared
    m_completer->setFilterMode(Qt::MatchStartsWith);
    // Attached with setWidget, not QLineEdit::setCompleter: the line edit would then search with
    // the text as typed, while the model must be searched with its folded form. This is why the
    // next two connections are made by hand.
    m_completer->setWidget(m_borrower);
    // Emitted for the user's typing but not for setText, so picking a name does not open the list
    // again.
    connect(m_borrower, &QLineEdit::textEdited, this, &frmpret::offerNames);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), m_borrower, &QLineEdit::setText);
    auto* who = new QLabel(QStringLiteral("Prê&té à :"), this);
    who->setBuddy(m_borrower);
    form->addRow(who, m_borrower);

    m_dueCheck = new QCheckBox(QStringLiteral("&Retour prévu le :"), this);
    m_dueCheck->setObjectName(QStringLiteral("chkRetour"));
    m_due = new QDateEdit(QDate::currentDate().addDays(14), this);
    m_due->setObjectName(QStringLiteral("dtpRetour"));
    m_due->setLocale(QLocale(QLocale::French, QLocale::France));
    m_due->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    m_due->setCalendarPopup(true);
    // Matches the box, which starts unchecked; toggled is emitted only on a change and would not
    // set this first state.
    m_due->setEnabled(false);
    connect(m_dueCheck, &QCheckBox::toggled, m_due, &QWidget::setEnabled);
    form->addRow(m_dueCheck, m_due);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("&Prêter"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("cmdPreter"));
    buttons->addButton(QStringLiteral("&Annuler"), QDialogButtonBox::RejectRole);
    // The accept slot is virtual, so this reaches frmpret::accept and its check of the date.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_borrower, &QLineEdit::textChanged, this, &frmpret::updateOk);
    form->addRow(buttons);
    // No text has changed yet, so the button must be disabled here for the empty box.
    updateOk();
}

QString frmpret::borrower() const
{
    // Outer blanks go and inner runs become one space, so a name made of blanks counts as empty
    // for updateOk.
    return m_borrower->text().simplified();
}

QDate frmpret::dueDate() const
{
    // A null date means that no return is planned, whatever the disabled date box shows.
    return m_dueCheck->isChecked() ? m_due->date() : QDate();
}

void frmpret::accept()
{
    const QDate today = QDate::currentDate();
    // A null date passes, and so does today; yesterday is refused.
    if (const QDate due = dueDate(); due.isValid() && due < today) {
        MessageBox::show(this, FilmLoans::dueBeforeLoanText(today, due), windowTitle(),
                         MessageBox::Icon::Critical);
        m_due->setFocus();
        return;
    }
    QDialog::accept();
}

void frmpret::offerNames(const QString& typed)
{
    const QString folded = FilmLoans::foldedName(typed);
    m_completer->setCompletionPrefix(folded);
    // An empty prefix would match every name, so clearing the box hides the list instead of
    // showing all borrowers. The prefix must be set before the matches are counted.
    if (!folded.isEmpty() && m_completer->completionCount() > 0)
        m_completer->complete();
    else if (m_completer->popup())
        m_completer->popup()->hide();
}

void frmpret::updateOk()
{
    m_ok->setEnabled(!borrower().isEmpty());
}
