#include "convert/TProgressForm.h"
#include "ui_TProgressForm.h"

#include "common/TextFit.h"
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
    // Two whole lines of the file text in this font, descenders included.
    const QFontMetrics metrics(menu);
    ui->LabelConvertInfo->setMinimumHeight(qMax(40, 2 * metrics.lineSpacing() + 2));
    ui->LabelPages->setMinimumHeight(metrics.lineSpacing());
    // Fixed while shown, so the window keeps still as the texts change file by file.
    layout()->activate();
    setFixedSize(layout()->minimumSize().expandedTo(QSize(445, 156)));
    layout()->activate();
    showFiles();
}

void TProgressForm::setFiles(const QString &input, const QString &output)
{
    m_input = input;
    m_output = output;
    showFiles();
}

void TProgressForm::showFiles()
{
    if (m_input.isEmpty() && m_output.isEmpty())
        return;
    QLabel *label = ui->LabelConvertInfo;
    const QString head = QStringLiteral("Convert file \"");
    const QString middle = QStringLiteral("\" to \"");
    const QString tail = QStringLiteral("\", please wait...");
    label->setToolTip(PlainToolTip(head + m_input + middle + m_output + tail));
    const QFontMetrics metrics(label->font());
    const int width = qMax(label->width(), label->minimumWidth()) - 2;
    const QString to = middle.mid(2);   // the second line starts with "to"
    const QString first = head + ElidedPath(metrics, m_input, width - metrics.horizontalAdvance(head + u'"'))
                          + u'"';
    const QString second = to + ElidedPath(metrics, m_output, width - metrics.horizontalAdvance(to + tail)) + tail;
    label->setText(first + u'\n' + second);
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
