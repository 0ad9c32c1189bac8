#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TFormOptions; }
class QLineEdit;

// The Options dialog: copies the settings into its controls on opening and back into the
// settings record only on OK (the output folder picked with "&Change" is stored at once).
class TFormOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFormOptions(QWidget *mainWindow);
    ~TFormOptions() override;

    // Runs the whole dialog over the main window; true when it closed with OK and the
    // settings were stored.
    static bool execute(QWidget *mainWindow);

    void LoadFromSettings();
    // Throws core::Error naming the first number box whose text does not convert; nothing is
    // assigned then.
    void SaveToSettings();

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void prepareToShow();
    void enableOutputFolder();
    void enableWordPageRange();
    void enableExcelPageRange();
    void enableSpacing();
    void enableHtmlPageRange();
    void enableImageChoices();
    void enableCustomTitle();
    void enableResizeTo();
    void enableRecognitionLanguages();
    void chooseOutputFolder();
    QList<QLineEdit *> numberBoxes() const;
    void placePreserveImagesBox();

    std::unique_ptr<Ui::TFormOptions> m_ui;
};
