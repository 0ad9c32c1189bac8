#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TFormPassword; }

// Asks for the password of a file that the converter cannot open without one. The dialog
// ends with one of the choices; Esc and the close button skip the file.
class TFormPassword : public QDialog {
    Q_OBJECT
public:
    enum Choice { SkipFile = QDialog::Rejected, ConvertFile = QDialog::Accepted, CancelRun = 2 };

    explicit TFormPassword(QWidget *parent);
    ~TFormPassword() override;

    // The file's full path: its name on one line, its folder under it (shortened in the middle
    // when long), both as plain text, the full path as tooltip.
    void setFile(const QString &path);
    // The note that the password given before did not open the file.
    void setWrongPassword(bool wrong);
    void setUseForRemaining(bool use);

    QString password() const;
    bool useForRemaining() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFolder();

    std::unique_ptr<Ui::TFormPassword> ui;
    QString m_path;
};
