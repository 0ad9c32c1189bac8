/*
 * Asks for the password of one file and reports the decision through the dialog's result code. The
 * setters fill in the file and the options, and the getters read the widgets directly, so they
 * need the dialog to exist still after it has closed. The folder text is measured again at each
 * show, because its shortening depends on the font in use.
 */
#include "convert/TFormPassword.h"
#include "ui_TFormPassword.h"

#include "common/TextFit.h"
#include "core/FileNameText.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>

TFormPassword::TFormPassword(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TFormPassword>())
{
    ui->setupUi(this);
    ui->LabelWrongPassword->hide();
    // textChanged fires only on a change, so the starting state is set by hand.
    ui->ButtonConvert->setEnabled(false);
    connect(ui->EditPassword, &QLineEdit::textChanged, this,
            [this](const QString &text) { ui->ButtonConvert->setEnabled(!text.isEmpty()); });
    connect(ui->ButtonConvert, &QPushButton::clicked, this, [this] { done(ConvertFile); });
    connect(ui->ButtonSkip, &QPushButton::clicked, this, [this] { done(SkipFile); });
    connect(ui->ButtonCancelRun, &QPushButton::clicked, this, [this] { done(CancelRun); });
}

TFormPassword::~TFormPassword()
{
    ui->EditPassword->clear();
}

void TFormPassword::setFile(const QString &path)
{
    // Kept because showFolder() runs again at each show and has to shorten the full folder anew,
    // not the text already cut.
    m_path = path;
    ui->LabelFileName->setText(core::ShownOnOneLine(QFileInfo(path).fileName()));
    ui->LabelFileName->setToolTip(PlainToolTip(path));
    ui->LabelFolder->setToolTip(PlainToolTip(QFileInfo(path).path()));
    showFolder();
}

void TFormPassword::showFolder()
{
    // "in <folder>", shortened in its middle to the width the file name has.
    const QString folder = core::ShownOnOneLine(QDir::toNativeSeparators(QFileInfo(m_path).path()));
    const QString in = QStringLiteral("in ");
    const QFontMetrics metrics(ui->LabelFolder->font());
    // The prefix takes its share first: with 300 pixels available and 15 for "in ", the folder
    // gets 285.
    const int width = qMax(ui->LabelFolder->minimumWidth(), ui->LabelFileName->width());
    ui->LabelFolder->setText(in + ElidedPath(metrics, folder, width - metrics.horizontalAdvance(in)));
}

void TFormPassword::setWrongPassword(bool wrong)
{
    ui->LabelWrongPassword->setVisible(wrong);
}

void TFormPassword::setUseForRemaining(bool use)
{
    ui->CheckBoxUseForRemaining->setChecked(use);
}

QString TFormPassword::password() const
{
    return ui->EditPassword->text();
}

bool TFormPassword::useForRemaining() const
{
    return ui->CheckBoxUseForRemaining->isChecked();
}

void TFormPassword::showEvent(QShowEvent *event)
{
    // The font comes first, since the folder is measured in it and adjustSize() needs the final
    // text.
    setFont(QApplication::font("QMenu"));
    showFolder();
    adjustSize();
    ui->EditPassword->setFocus();
    QDialog::showEvent(event);
}
