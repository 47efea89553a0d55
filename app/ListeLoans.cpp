#include "app/Liste.h"
#include "loans/frmpret.h"
#include "loans/frmprets.h"
#include "services/DataGrid.h"
#include "services/MessageBox.h"

// Lent films are marked in the header of their row: the designed columns stay as they are.
void Liste::markLentFilms()
{
    m_dataGrid1->setRowMarks([this](int row) -> std::pair<QString, QString> {
        const std::optional<Loan> loan = m_catalogue.loans().outLoan(m_catalogue.films().keyAt(row));
        if (!loan)
            return {};
        QString tip = QStringLiteral("Prêté à %1 depuis le %2")
                          .arg(loan->borrower, FilmLoans::frenchDate(loan->localLentOn()));
        if (loan->dueOn.isValid())
            tip += QStringLiteral(", retour prévu le %1").arg(FilmLoans::frenchDate(loan->dueOn));
        const bool late = loan->isLate(QDate::currentDate());
        return {late ? QStringLiteral("P!") : QStringLiteral("P"),
                late ? tip + QStringLiteral(" (en retard)") : tip};
    });
    connect(&m_catalogue.loans(), &FilmLoans::changed, m_dataGrid1, &DataGrid::refreshRowMarks,
            Qt::UniqueConnection);
}

QString Liste::deletionQuestion()
{
    const QString question = QStringLiteral("Confirmez vous l'effacement ?");
    const std::optional<Loan> loan = m_catalogue.loans().outLoan(m_catalogue.currentFilm().number);
    if (!loan)
        return question;
    return QStringLiteral("Ce film est prêté à %1 depuis le %2 : son prêt sera effacé avec lui.\r\n")
               .arg(loan->borrower, FilmLoans::frenchDate(loan->localLentOn())) +
           question;
}

void Liste::mnupreter_Click()
{
    const Film film = m_catalogue.currentFilm();
    if (film.number == 0)
        return;
    QString error;
    if (const std::optional<Loan> loan = m_catalogue.loans().outLoan(film.number)) {
        error = QStringLiteral("Ce film est déjà prêté à %1 depuis le %2.\r\nRendez-le avant de le prêter à "
                               "nouveau.")
                    .arg(loan->borrower, FilmLoans::frenchDate(loan->localLentOn()));
    } else {
        frmpret dialog(film.title, m_catalogue.loans().borrowers(), this);
        if (dialog.exec() != QDialog::Accepted ||
            m_catalogue.loans().lend(film.number, dialog.borrower(), dialog.dueDate(), &error))
            return;
    }
    MessageBox::show(this, error, QStringLiteral("Prêter le film"), MessageBox::Icon::Critical);
}

void Liste::mnurendre_Click()
{
    const Film film = m_catalogue.currentFilm();
    if (film.number == 0)
        return;
    const std::optional<Loan> loan = m_catalogue.loans().outLoan(film.number);
    QString error = QStringLiteral("Ce film n'est pas prêté.");
    if (loan && m_catalogue.loans().giveBack(*loan, &error))
        return;
    MessageBox::show(this, error, QStringLiteral("Rendre le film"),
                     loan ? MessageBox::Icon::Critical : MessageBox::Icon::Information);
}

void Liste::mnuprets_Click()
{
    m_catalogue.loans().reload();
    frmprets window(m_catalogue.loans(), this);
    window.exec();
}

void Liste::mnuhistorique_Click()
{
    const Film film = m_catalogue.currentFilm();
    if (film.number == 0)
        return;
    m_catalogue.loans().reload();
    frmprets window(m_catalogue.loans(), this);
    window.showFilmHistory(film.number, film.title);
    window.exec();
}
