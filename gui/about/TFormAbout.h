#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TFormAbout; }

// The About box: title, version, rights notice, legal warning and the home-page link.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *mainWindow);
    ~TFormAbout() override;

    // Shows a fresh About box modally over the main window.
    static void execute(QWidget *mainWindow);

    // The years of the rights notice: one year while the first year lasts, else a range.
    static QString copyrightYears(int first, int current);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;   // Escape does nothing
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void openHomePage();

    std::unique_ptr<Ui::TFormAbout> m_ui;
};
