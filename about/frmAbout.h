#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

// The about box: subtitle, version and credits over a picture, a contact label
// that opens the mail program, and a button that starts the system's
// information program.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget* parent = nullptr);

    static void open(QWidget* parent);

    void cmdOK_Click();
    void cmdSysInfo_Click();
    void Label2_Click();
    void Label2_MouseMove();
    void picIcon_MouseMove();
    void StartSysInfo();

    // The link the contact label opens.
    QUrl mailLink() const;
    QLabel* label(const QString& name) const;
    QPushButton* button(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPicture();
    void buildButtons();
    void followLabel2Click(const QEvent& event);
    QLabel* addLabel(const char* name, const QString& text, const QFont& font, const QColor& colour,
                     const QRect& place);

    QLabel* m_picIcon = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    bool m_label2Pressed = false;
};
