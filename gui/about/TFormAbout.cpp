/*
 * Builds the modal About box from the designed form, fills it from the branding and closes it on
 * OK. The constructor does all the filling through fill(), so execute() only creates the dialog
 * and runs it; showEvent places it again and moves the focus. Both links leave through ShellOpen:
 * the warning label reports its link by signal, the web label through the event filter.
 */
#include "about/TFormAbout.h"
#include "ui_TFormAbout.h"

#include "common/DialogPlacement.h"
#include "common/ShellServices.h"
#include "core/Globals.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

namespace {
// The year the product's rights notice starts with.
constexpr int kFirstYear = 2026;
}

TFormAbout::TFormAbout(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TFormAbout>())
{
    m_ui->setupUi(this);
    connect(m_ui->ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    m_ui->LabelWeb->installEventFilter(this);
    // The licence's text, through the desktop like every link of the product.
    connect(m_ui->LabelWarning, &QLabel::linkActivated, this, [this](const QString &link) { ShellOpen(link, this); });
    fill();
}

// Defined here, where the form class is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
TFormAbout::~TFormAbout() = default;

void TFormAbout::execute(QWidget *mainWindow)
{
    TFormAbout dialog(mainWindow);
    dialog.exec();
}

void TFormAbout::fill()
{
    // The title and the link keep their own size, weight and underline: only the face changes.
    const QFont menu = QApplication::font("QMenu");
    // Both fonts are copied before setFont, which passes the dialog's font down to the child
    // labels.
    const QFont appNameFont = m_ui->LabelAppName->font();
    const QFont webFont = m_ui->LabelWeb->font();
    setFont(menu);
    for (auto [label, own] : {std::pair{m_ui->LabelAppName, appNameFont}, std::pair{m_ui->LabelWeb, webFont}}) {
        QFont f = own;
        f.setFamily(menu.family());
        f.setResolveMask(QFont::AllPropertiesResolved);   // nothing more from the dialog
        label->setFont(f);
    }
    const core::Branding &b = core::AppBranding();
    const QString title = core::ApplicationTitle();
    // The form's text serves as the pattern and is overwritten, so the %s is gone after the first
    // call.
    setWindowTitle(windowTitle().replace(QLatin1String("%s"), title));
    m_ui->ImageIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    const int year = QDate::currentDate().year();
    m_ui->LabelAppName->setText(title);
    m_ui->LabelWeb->setText(b.HelpHomePageLink);
    m_ui->LabelVersion->setText(m_ui->LabelVersion->text().replace(QLatin1String("%s"), b.Version));
    m_ui->LabelCopyRight->setText(m_ui->LabelCopyRight->text().arg(copyrightYears(kFirstYear, year), b.Copyright));
    FitAndCentre(this);
}

QString TFormAbout::copyrightYears(int first, int current)
{
    // First year 2026 gives "2026" in 2026 or with a clock set earlier, and "2026-2028" in 2028.
    if (current <= first)
        return QString::number(first);
    return QStringLiteral("%1-%2").arg(first).arg(current);
}

void TFormAbout::openHomePage()
{
    ShellOpen(core::AppBranding().HelpHomePageLink, this);
}

void TFormAbout::showEvent(QShowEvent *event)
{
    FitAndCentre(this);
    m_ui->ButtonOK->setFocus();
    QDialog::showEvent(event);
}

bool TFormAbout::eventFilter(QObject *watched, QEvent *event)
{
    // The type test must come before the casts. A press that is dragged off the label and released
    // outside does not open the page.
    if (watched == m_ui->LabelWeb && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && m_ui->LabelWeb->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        openHomePage();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormAbout::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();   // the About box has no cancel: Escape does nothing
        return;
    }
    QDialog::keyPressEvent(event);
}
