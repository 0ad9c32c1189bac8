#include "convert/TFormOpenOutputConfirmation.h"
#include "ui_TFormOpenOutputConfirmation.h"

#include "common/DialogPlacement.h"
#include "core/Globals.h"

#include <QApplication>

TFormOpenOutputConfirmation::TFormOpenOutputConfirmation(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TFormOpenOutputConfirmation>())
{
    Q_INIT_RESOURCE(convert);
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCannel, &QPushButton::clicked, this, &QDialog::reject);
    // Every click counts at once, so Cancel after ticking still turns the prompt off.
    connect(ui->CheckBoxDonotAskAgain, &QCheckBox::clicked, this,
            &TFormOpenOutputConfirmation::SaveToSettings);
}

TFormOpenOutputConfirmation::~TFormOpenOutputConfirmation() = default;

void TFormOpenOutputConfirmation::LoadFromSettings()
{
    ui->CheckBoxDonotAskAgain->setChecked(!core::AppSettings().PromptOpenOuput);
}

void TFormOpenOutputConfirmation::SaveToSettings()
{
    core::AppSettings().PromptOpenOuput = !ui->CheckBoxDonotAskAgain->isChecked();
}

void TFormOpenOutputConfirmation::setMessage(const QString &text)
{
    ui->LabelOpenFolder->setText(text);
}

void TFormOpenOutputConfirmation::showEvent(QShowEvent *event)
{
    setFont(QApplication::font("QMenu"));
    FitAndCentre(this);
    ui->btnOK->setFocus();
    QDialog::showEvent(event);
}
