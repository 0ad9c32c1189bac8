#include "convert/TProgressForm.h"
#include "ui_TProgressForm.h"

#include "core/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>

static void initConvertResources() { Q_INIT_RESOURCE(convert); }

TProgressForm::TProgressForm(QWidget *mainWindow)
    : QDialog(mainWindow,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TProgressForm>())
{
    initConvertResources();
    ui->setupUi(this);
    setModal(false);
    connect(ui->ButtonStop, &QPushButton::clicked, this, &TProgressForm::cancelRequested);
}

TProgressForm::~TProgressForm() = default;

QLabel *TProgressForm::LabelConvertInfo() const { return ui->LabelConvertInfo; }
QProgressBar *TProgressForm::sGauge() const { return ui->sGauge; }
QPushButton *TProgressForm::ButtonStop() const { return ui->ButtonStop; }

void TProgressForm::showOver(QWidget *mainWindow)
{
    if (mainWindow)
        move(core::CentredOver(mainWindow->frameGeometry(), frameGeometry().size()));
    show();
    raise();
}

void TProgressForm::showEvent(QShowEvent *event)
{
    setFont(QApplication::font("QMenu"));
    ui->ButtonStop->setFocus();
    QDialog::showEvent(event);
}

void TProgressForm::reject()
{
    // Only Cancel ends a run; Esc would hide the window while the converter goes on.
}

void TProgressForm::closeEvent(QCloseEvent *event)
{
    event->ignore();
}
