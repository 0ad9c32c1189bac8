#include "convert/TFormOpenOutputConfirmation.h"
#include "ui_TFormOpenOutputConfirmation.h"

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
    fitToFont();
    ui->btnOK->setFocus();
    QDialog::showEvent(event);
}

void TFormOpenOutputConfirmation::fitToFont()
{
    // The designed sizes suit a narrow font; with a wider one the buttons grow, keep their
    // right-hand margin, and the dialog widens when the row would not fit.
    const int okWidth = qMax(121, ui->btnOK->sizeHint().width());
    const int cancelWidth = qMax(81, ui->btnCannel->sizeHint().width());
    const int boxWidth = qMax(129, ui->CheckBoxDonotAskAgain->sizeHint().width());
    const int width = qMax(392, 16 + boxWidth + 8 + okWidth + 7 + cancelWidth + 23);
    setFixedSize(width, 115);
    const int cancelLeft = width - 23 - cancelWidth;
    const int okLeft = cancelLeft - 7 - okWidth;
    ui->btnCannel->setGeometry(cancelLeft, 74, cancelWidth, 27);
    ui->btnOK->setGeometry(okLeft, 74, okWidth, 27);
    ui->CheckBoxDonotAskAgain->setGeometry(16, 80, boxWidth, 17);
    ui->LabelOpenFolder->setGeometry(56, 16, width - 56 - 16, 52);
}
