#pragma once
#include <QDialog>
#include <functional>
#include <memory>

namespace Ui { class TFormOpenOutputConfirmation; }

// Completion dialog: offers to open the output folder; "Don't ask me again" clears
// PromptOpenOuput at every click, whichever button closes the dialog.
class TFormOpenOutputConfirmation : public QDialog {
    Q_OBJECT
public:
    explicit TFormOpenOutputConfirmation(QWidget *mainWindow);
    ~TFormOpenOutputConfirmation() override;

    void LoadFromSettings();
    void SaveToSettings();
    // The question under the title; a run with failures says how many.
    void setMessage(const QString &text);
    // A "Details" button that runs `show` (the run's results) and leaves the dialog open.
    void offerDetails(const std::function<void()> &show);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFormOpenOutputConfirmation> m_ui;
};
