#pragma once
#include <QDialog>
#include <memory>

namespace Ui { class TProgressForm; }
class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of a run: which file is being converted, how far the run has got, Cancel.
// Created once and shown by each run.
class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *mainWindow);
    ~TProgressForm() override;

    QLabel *LabelConvertInfo() const;
    // Under the texts: how far the converter has got in the current file, when it says so.
    QLabel *LabelPages() const;
    QProgressBar *sGauge() const;
    QPushButton *ButtonStop() const;

    // Shows the window centred over the main window.
    void showOver(QWidget *mainWindow);

    // The file being converted, as "Convert file "%s" to "%s", please wait...": each path on a
    // line of its own, shortened in its middle to fit, the whole text in the tooltip.
    void setFiles(const QString &input, const QString &output);

signals:
    void cancelRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;           // Esc and window-manager close do not end the run
    void closeEvent(QCloseEvent *event) override;

private:
    // Menu font, and a fixed size that fits the texts in that font (at least the designed one).
    void applyFontAndSize();

    void showFiles();

    std::unique_ptr<Ui::TProgressForm> ui;
    QString m_input;
    QString m_output;
};
