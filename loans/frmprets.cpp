/*
 * Shows the loans now out in an upper list and one borrowing history in a lower list. Both are
 * rebuilt whole from FilmLoans rather than edited in place, and each line of the upper list
 * carries its loan number, by which chosenLoan finds the loan again. A change signalled by
 * FilmLoans goes through loansChanged, which refills the upper list and replays the stored
 * m_showHistoryAgain call. The constructor must build the controls before the first fillOut, which
 * reads the radio buttons and the list.
 */
#include "loans/frmprets.h"

#include "services/MessageBox.h"
#include "store/FailureReason.h"

#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

// Holds the loan number in column 0 of a line, so that a line can be matched to its loan whatever
// the sort order.
constexpr int loanRole = Qt::UserRole + 1;

QString shortDate(const QDate& date)
{
    return date.isValid() ? FilmLoans::frenchDate(date) : QString();
}

QTreeWidget* loanList(const QStringList& headers, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels(headers);
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    list->header()->setDefaultSectionSize(150);
    return list;
}

// Late loans first; then by borrower (French order) and date, or by date alone, the oldest first.
void sortOut(std::vector<Loan>& loans, bool byBorrower)
{
    const QDate today = QDate::currentDate();
    QCollator french(QLocale(QLocale::French, QLocale::France));
    // Each name is turned into a sort key once, paired with its index in loans; the comparisons
    // then use the keys and leave loans where they are.
    std::vector<std::pair<QCollatorSortKey, size_t>> keys;
    for (size_t i = 0; i < loans.size(); ++i)
        keys.emplace_back(french.sortKey(loans[i].borrower), i);
    std::vector<size_t> order(loans.size());
    std::ranges::sort(keys, [&](const auto& a, const auto& b) {
        const Loan& x = loans[a.second];
        const Loan& y = loans[b.second];
        // When exactly one of the two is late, that one goes first; otherwise both are in the same
        // group and the next criteria decide.
        if (x.isLate(today) != y.isLate(today))
            return x.isLate(today);
        if (byBorrower) {
            const int names = a.first.compare(b.first);
            if (names != 0)
                return names < 0;
        }
        return x.lentOn < y.lentOn;
    });
    std::vector<Loan> sorted;
    sorted.reserve(loans.size());
    // Moving starts only after the sort, since the comparison reads loans through the indexes.
    // Each index occurs once, so no loan is moved twice.
    for (const auto& key : keys)
        sorted.push_back(std::move(loans[key.second]));
    loans = std::move(sorted);
}

} // namespace

frmprets::frmprets(FilmLoans& loans, QWidget* parent) : QDialog(parent), m_loans(loans)
{
    setObjectName(QStringLiteral("frmprets"));
    setWindowTitle(QStringLiteral("Prêts"));
    buildControls();
    fillOut();
    connect(&m_loans, &FilmLoans::changed, this, &frmprets::loansChanged);
}

void frmprets::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* order = new QHBoxLayout;
    order->addWidget(new QLabel(QStringLiteral("Films prêtés en ce moment, les retards d'abord :"), this));
    m_byBorrower = new QRadioButton(QStringLiteral("par &emprunteur"), this);
    m_byBorrower->setObjectName(QStringLiteral("optEmprunteur"));
    m_byDate = new QRadioButton(QStringLiteral("par &date"), this);
    m_byDate->setObjectName(QStringLiteral("optDate"));
    // Checking in code emits no clicked signal; the constructor's fillOut makes the first list in
    // this order. Sharing the dialog as parent makes the two buttons exclusive.
    m_byBorrower->setChecked(true);
    connect(m_byBorrower, &QRadioButton::clicked, this, &frmprets::optEmprunteur_Click);
    connect(m_byDate, &QRadioButton::clicked, this, &frmprets::optDate_Click);
    order->addWidget(m_byBorrower);
    order->addWidget(m_byDate);
    order->addStretch();
    layout->addLayout(order);

    m_out = loanList({QStringLiteral("Titre"), QStringLiteral("Emprunteur"), QStringLiteral("Prêté le"),
                      QStringLiteral("Retour prévu"), QString()},
                     this);
    m_out->setObjectName(QStringLiteral("lsvPrets"));
    connect(m_out, &QTreeWidget::currentItemChanged, this, &frmprets::updateButtons);
    layout->addWidget(m_out, 3);

    auto* actions = new QHBoxLayout;
    m_giveBack = new QPushButton(QStringLiteral("&Rendre le film"), this);
    m_giveBack->setObjectName(QStringLiteral("cmdRendre"));
    m_filmHistory = new QPushButton(QStringLiteral("Historique du &film"), this);
    m_filmHistory->setObjectName(QStringLiteral("cmdHistoFilm"));
    m_borrowerHistory = new QPushButton(QStringLiteral("&Historique de l'emprunteur"), this);
    m_borrowerHistory->setObjectName(QStringLiteral("cmdHistoEmprunteur"));
    connect(m_giveBack, &QPushButton::clicked, this, &frmprets::cmdRendre_Click);
    connect(m_filmHistory, &QPushButton::clicked, this, &frmprets::cmdHistoFilm_Click);
    connect(m_borrowerHistory, &QPushButton::clicked, this, &frmprets::cmdHistoEmprunteur_Click);
    m_borrowerChoice = new QComboBox(this);
    m_borrowerChoice->setObjectName(QStringLiteral("cboEmprunteur"));
    // The folded name is kept as item data because updateButtons looks the borrower up by
    // foldedName, not by the text displayed.
    for (const QString& name : m_loans.borrowers())
        m_borrowerChoice->addItem(name, FilmLoans::foldedName(name));
    m_borrowerChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* who = new QLabel(QStringLiteral("Empr&unteur :"), this);
    who->setBuddy(m_borrowerChoice);
    actions->addWidget(m_giveBack);
    actions->addWidget(m_filmHistory);
    actions->addStretch();
    actions->addWidget(who);
    actions->addWidget(m_borrowerChoice);
    actions->addWidget(m_borrowerHistory);
    layout->addLayout(actions);

    m_historyCaption = new QLabel(this);
    m_historyCaption->setTextFormat(Qt::PlainText);
    layout->addWidget(m_historyCaption);
    m_history = loanList({QStringLiteral("Titre"), QStringLiteral("Emprunteur"), QStringLiteral("Prêté le"),
                          QStringLiteral("Retour prévu"), QStringLiteral("Rendu le")},
                         this);
    m_history->setObjectName(QStringLiteral("lsvHistorique"));
    layout->addWidget(m_history, 2);

    auto* close = new QDialogButtonBox(this);
    close->addButton(QStringLiteral("Fer&mer"), QDialogButtonBox::RejectRole);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(close);
    resize(760, 520);
}

void frmprets::fillOut()
{
    std::vector<Loan> loans;
    loans.reserve(static_cast<size_t>(m_loans.out().size()));
    for (const Loan& loan : m_loans.out())
        loans.push_back(loan);
    sortOut(loans, m_byBorrower->isChecked());
    const QDate today = QDate::currentDate();
    // The number is noted before clear() destroys the items; 0 is used when no line is chosen.
    const qint64 chosen = chosenLoan() ? chosenLoan()->number : 0;
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(loans.size()));
    QTreeWidgetItem* current = nullptr;
    for (const Loan& loan : loans) {
        auto* item =
            new QTreeWidgetItem({loan.title, loan.borrower, shortDate(loan.localLentOn()),
                                 shortDate(loan.dueOn), loan.isLate(today) ? lateMark() : QString()});
        item->setData(0, loanRole, loan.number);
        if (loan.isLate(today)) {
            for (int column = 0; column < item->columnCount(); ++column)
                item->setForeground(column, QColor(Qt::red));
        }
        if (loan.number == chosen)
            current = item;
        items << item;
    }
    m_out->clear();
    m_out->addTopLevelItems(items);
    // Keeps the same loan selected after a refill; if it has gone, or nothing was chosen, the
    // first line is taken. On an empty list topLevelItem(0) is null and no line is current.
    m_out->setCurrentItem(current ? current : m_out->topLevelItem(0));
    // Called directly because an empty list, left without a current line, may emit no
    // currentItemChanged.
    updateButtons();
}

std::optional<Loan> frmprets::chosenLoan() const
{
    // Looks the loan up anew and returns a copy, so the result stays usable after the list is
    // refilled. Gives nothing when no line is current or the number is no longer among the loans
    // out.
    const QTreeWidgetItem* item = m_out ? m_out->currentItem() : nullptr;
    if (!item)
        return std::nullopt;
    const qint64 number = item->data(0, loanRole).toLongLong();
    for (const Loan& loan : m_loans.out()) {
        if (loan.number == number)
            return loan;
    }
    return std::nullopt;
}

void frmprets::optDate_Click()
{
    fillOut();
}

void frmprets::optEmprunteur_Click()
{
    fillOut();
}

void frmprets::cmdRendre_Click()
{
    const std::optional<Loan> loan = chosenLoan();
    if (!loan)
        return;
    // On success nothing is refreshed here: the changed signal of m_loans leads to loansChanged,
    // which refills the lists.
    QString error;
    if (!m_loans.giveBack(*loan, &error))
        MessageBox::show(this, error, QStringLiteral("Rendre le film"), MessageBox::Icon::Critical);
}

void frmprets::cmdHistoFilm_Click()
{
    if (const std::optional<Loan> loan = chosenLoan())
        showFilmHistory(loan->film, loan->title);
}

void frmprets::cmdHistoEmprunteur_Click()
{
    if (!m_borrowerChoice->currentText().isEmpty())
        showBorrowerHistory(m_borrowerChoice->currentText());
}

void frmprets::showFilmHistory(qint64 film, const QString& title)
{
    // film and title are captured by value, since the call is replayed on later changes, when the
    // line they came from may be gone. Replacing the function also drops the history shown before.
    m_showHistoryAgain = [this, film, title] {
        QString error;
        const std::vector<Loan> history = m_loans.filmHistory(film, &error);
        showHistory(QStringLiteral("Historique du film « %1 » :").arg(title), history, error);
    };
    m_showHistoryAgain();
}

void frmprets::showBorrowerHistory(const QString& borrower)
{
    m_showHistoryAgain = [this, borrower] {
        QString error;
        const std::vector<Loan> history = m_loans.borrowerHistory(borrower, &error);
        showHistory(QStringLiteral("Historique de %1 :").arg(borrower), history, error);
    };
    m_showHistoryAgain();
}

void frmprets::loansChanged()
{
    fillOut();
    // Empty until a history is first asked for; calling an empty std::function would throw.
    if (m_showHistoryAgain)
        m_showHistoryAgain();
}

void frmprets::showHistory(const QString& caption, const std::vector<Loan>& loans, const QString& error)
{
    // An error does not stop the method: the caption and list are still replaced, with whatever
    // loans came with the error.
    if (!error.isEmpty())
        MessageBox::show(this, FailureReason::explain(error), windowTitle(), MessageBox::Icon::Critical);
    m_historyCaption->setText(caption);
    m_history->clear();
    QList<QTreeWidgetItem*> items;
    // The return time is converted to local time before its date is taken: a film returned at
    // 23:30 UTC shows the next day where clocks are an hour ahead.
    for (const Loan& loan : loans) {
        items << new QTreeWidgetItem(
            {loan.title, loan.borrower, shortDate(loan.localLentOn()), shortDate(loan.dueOn),
             loan.isOut() ? QStringLiteral("pas encore") : shortDate(loan.returnedOn.toLocalTime().date())});
    }
    m_history->addTopLevelItems(items);
}

void frmprets::updateButtons()
{
    const std::optional<Loan> loan = chosenLoan();
    m_giveBack->setEnabled(loan.has_value());
    m_filmHistory->setEnabled(loan.has_value());
    // Selecting a loan also moves the combo box to its borrower; with no loan chosen the combo box
    // keeps its entry, so a borrower's history can still be asked for.
    if (loan)
        m_borrowerChoice->setCurrentIndex(m_borrowerChoice->findData(FilmLoans::foldedName(loan->borrower)));
    m_borrowerHistory->setEnabled(m_borrowerChoice->count() > 0);
}
