#pragma once

#include <QDate>
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QCompleter;
class QDateEdit;
class QLineEdit;
class QPushButton;

// Asks to whom a film is lent and, if the user wants, until when. The names
// of earlier borrowers are offered as the user types, matched without regard
// to case or accents ("helene" offers « Hélène »).
class frmpret : public QDialog
{
    Q_OBJECT

public:
    frmpret(const QString& title, const QStringList& borrowers, QWidget* parent = nullptr);

    QString borrower() const;
    // Null when the user gave no return date.
    QDate dueDate() const;

    QLineEdit* borrowerEdit() const { return m_borrower; }
    QCheckBox* dueCheck() const { return m_dueCheck; }
    QDateEdit* dueEdit() const { return m_due; }
    QCompleter* completer() const { return m_completer; }

    // Refuses a return planned before today, the day of the loan: the dialog stays open.
    void accept() override;

private:
    void offerNames(const QString& typed);
    void updateOk();

    QLineEdit* m_borrower = nullptr;
    QCheckBox* m_dueCheck = nullptr;
    QDateEdit* m_due = nullptr;
    QCompleter* m_completer = nullptr;
    QPushButton* m_ok = nullptr;
};
