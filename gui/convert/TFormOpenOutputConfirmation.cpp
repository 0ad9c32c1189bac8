#include "convert/TFormOpenOutputConfirmation.h"
#include "ui_TFormOpenOutputConfirmation.h"

#include "common/DialogPlacement.h"
#include "core/Globals.h"

#include <QApplication>

TFormOpenOutputConfirmation::TFormOpenOutputConfirmation(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TFormOpenOutputConfirmation>())
{
    Q_INIT_RESOURCE(convert);
    m_ui->setupUi(this);
    connect(m_ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->btnCannel, &QPushButton::clicked, this, &QDialog::reject);
    // Every click counts at once, so Cancel after ticking still turns the prompt off.
    connect(m_ui->CheckBoxDonotAskAgain, &QCheckBox::clicked, this,
            &TFormOpenOutputConfirmation::SaveToSettings);
}

TFormOpenOutputConfirmation::~TFormOpenOutputConfirmation() = default;

void TFormOpenOutputConfirmation::LoadFromSettings()
{
    m_ui->CheckBoxDonotAskAgain->setChecked(!core::AppSettings().PromptOpenOuput);
}

void TFormOpenOutputConfirmation::SaveToSettings()
{
    core::AppSettings().PromptOpenOuput = !m_ui->CheckBoxDonotAskAgain->isChecked();
}

void TFormOpenOutputConfirmation::setMessage(const QString &text)
{
    m_ui->LabelOpenFolder->setText(text);
}

void TFormOpenOutputConfirmation::showEvent(QShowEvent *event)
{
    setFont(QApplication::font("QMenu"));
    FitAndCentre(this);
    m_ui->btnOK->setFocus();
    QDialog::showEvent(event);
}
