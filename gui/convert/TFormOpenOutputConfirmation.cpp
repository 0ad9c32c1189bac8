/*
 * Asks whether to open the output folder and lets the user turn that question off. The caller sets
 * the text and loads the tick before showing the dialog; showEvent() then measures the text and
 * fixes the size. The tick is the inverse of PromptOpenOuput in the shared application settings
 * and is written there on every click.
 */
#include "convert/TFormOpenOutputConfirmation.h"
#include "ui_TFormOpenOutputConfirmation.h"

#include "common/DialogPlacement.h"
#include "common/TextFit.h"
#include "core/Globals.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

TFormOpenOutputConfirmation::TFormOpenOutputConfirmation(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TFormOpenOutputConfirmation>())
{
    // Registers the pictures before setupUi() may load them, which is needed when the resources
    // come from a static library.
    Q_INIT_RESOURCE(convert);
    m_ui->setupUi(this);
    m_ui->messageLayout->addStretch(1);   // the balanced text keeps beside its picture
    connect(m_ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->btnCannel, &QPushButton::clicked, this, &QDialog::reject);
    // Every click counts at once, so Cancel after ticking still turns the prompt off.
    connect(m_ui->CheckBoxDonotAskAgain, &QCheckBox::clicked, this,
            &TFormOpenOutputConfirmation::SaveToSettings);
}

// Defined here, where the Ui class is complete, as the unique_ptr needs to delete it.
TFormOpenOutputConfirmation::~TFormOpenOutputConfirmation() = default;

void TFormOpenOutputConfirmation::LoadFromSettings()
{
    // setChecked() does not emit clicked, so loading never writes the settings back.
    m_ui->CheckBoxDonotAskAgain->setChecked(!core::AppSettings().PromptOpenOuput);
}

void TFormOpenOutputConfirmation::SaveToSettings()
{
    core::AppSettings().PromptOpenOuput = !m_ui->CheckBoxDonotAskAgain->isChecked();
}

// Call it before the dialog is shown; the width is fitted to the text in showEvent().
void TFormOpenOutputConfirmation::setMessage(const QString &text)
{
    m_ui->LabelOpenFolder->setText(text);
}

void TFormOpenOutputConfirmation::offerDetails(const std::function<void()> &show)
{
    auto *details = new QPushButton(QStringLiteral("&Details"), this);
    details->setObjectName(QStringLiteral("ButtonDetails"));
    details->setAutoDefault(false);
    details->setMinimumSize(81, 27);
    m_ui->buttonLayout->addWidget(details, 0, 4);
    setTabOrder(m_ui->CheckBoxDonotAskAgain, details);
    connect(details, &QPushButton::clicked, this, show);
}

void TFormOpenOutputConfirmation::showEvent(QShowEvent *event)
{
    // The font comes first, since the text is measured with it.
    setFont(QApplication::font("QMenu"));
    // The question as one balanced paragraph, never a full line and a lone last word; at most
    // as wide as the text's place in the designed dialog.
    QLabel *label = m_ui->LabelOpenFolder;
    const QMargins margins = layout()->contentsMargins();
    // With margins of 9 on both sides, a 32 wide picture and a spacing of 6, 392 leaves 336 for
    // the text.
    const int room = qMax(392, minimumWidth()) - margins.left() - margins.right() - m_ui->ImageIcon->minimumWidth()
                     - m_ui->messageLayout->spacing();
    label->setMinimumWidth(0);
    label->setFixedWidth(BalancedTextWidth(label->fontMetrics(), label->text(), room));
    FitAndCentre(this);
    m_ui->btnOK->setFocus();
    QDialog::showEvent(event);
}
