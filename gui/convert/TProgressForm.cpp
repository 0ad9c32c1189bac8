#include "convert/TProgressForm.h"
#include "ui_TProgressForm.h"

#include "core/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QWindow>

static void initConvertResources() { Q_INIT_RESOURCE(convert); }

TProgressForm::TProgressForm(QWidget *mainWindow)
    // No parent widget: the run disables the main window, and a child window would be
    // disabled with it, Cancel included. showOver() ties it to the main window instead.
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TProgressForm>())
{
    Q_UNUSED(mainWindow);
    initConvertResources();
    ui->setupUi(this);
    setModal(false);
    connect(ui->ButtonStop, &QPushButton::clicked, this, &TProgressForm::cancelRequested);
}

TProgressForm::~TProgressForm() = default;

QLabel *TProgressForm::LabelConvertInfo() const { return ui->LabelConvertInfo; }
QLabel *TProgressForm::LabelPages() const { return ui->LabelPages; }
QProgressBar *TProgressForm::sGauge() const { return ui->sGauge; }
QPushButton *TProgressForm::ButtonStop() const { return ui->ButtonStop; }

void TProgressForm::showOver(QWidget *mainWindow)
{
    applyFontAndSize();   // before the placement, which depends on the size
    if (mainWindow) {
        move(core::CentredOver(mainWindow->frameGeometry(), frameGeometry().size()));
        if (QWindow *owner = mainWindow->window()->windowHandle()) {
            winId();
            windowHandle()->setTransientParent(owner);
        }
    }
    show();
    raise();
}

void TProgressForm::applyFontAndSize()
{
    // "Converting..." keeps its own size and weight and takes only the face of the menu font.
    const QFont menu = QApplication::font("QMenu");
    QFont heading = ui->LabelConverting->font();
    setFont(menu);
    heading.setFamily(menu.family());
    heading.setResolveMask(QFont::AllPropertiesResolved);   // nothing more from the window
    ui->LabelConverting->setFont(heading);
    // Fixed while shown, so the window keeps still as the texts change file by file.
    layout()->activate();
    setFixedSize(layout()->minimumSize().expandedTo(QSize(445, 156)));
}

void TProgressForm::showEvent(QShowEvent *event)
{
    applyFontAndSize();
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
