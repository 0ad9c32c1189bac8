#include "settings/TFormOptions.h"
#include "ui_TFormOptions.h"

#include "common/DialogPlacement.h"
#include "common/ErrorBox.h"
#include "core/Error.h"
#include "core/Globals.h"
#include "core/NumberSyntax.h"
#include "core/PathUtils.h"
#include "core/WindowPlacement.h"
#include "list/BrowseForFolder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QTabBar>
#include <QKeyEvent>

namespace {

void setPair(QRadioButton *first, QRadioButton *second, bool value)
{
    first->setChecked(value);
    second->setChecked(!value);
}

// Selects the item equal to the text regardless of case; none (empty display) otherwise.
void selectItem(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text, Qt::MatchFixedString));
}

qint32 numberFrom(const QLineEdit *box)
{
    const auto value = core::ParseIntLiteral(box->text());
    if (!value)
        throw core::Error(QStringLiteral("'%1' is not a valid integer value.").arg(box->text()));
    return *value;
}

} // namespace

TFormOptions::TFormOptions(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TFormOptions>())
{
    ui->setupUi(this);
    ui->PageControl->setCurrentIndex(0);

    // Each radio set is its own group: automatic exclusivity would also reach into the
    // nested image group of the HTML page.
    const auto group = [this](std::initializer_list<QAbstractButton *> buttons) {
        auto *g = new QButtonGroup(this);
        for (QAbstractButton *b : buttons)
            g->addButton(b);
    };
    group({ui->RadioButtonOriginaldirectory, ui->RadioButtonSelectdirectory});
    group({ui->RadioButtonOverwritethefile, ui->RadioButtonAppendnumber});
    group({ui->RadioButtonWordAllPages, ui->RadioButtonWordCustomRange});
    group({ui->RadioButtonFlowing, ui->RadioButtonContinuous, ui->RadioButtonExact});
    group({ui->RadioButtonExcelWithFormatting, ui->RadioButtonExcelWithoutFormatting});
    group({ui->RadioButtonExcelAllPages, ui->RadioButtonExcelCustomRange});
    group({ui->RadioButtonHTMLAllPages, ui->RadioButtonHTMLCustomRange});
    group({ui->RadioButtonHTMLIncludeImage, ui->RadioButtonSaveimages});
    group({ui->RadioButtonTitleUseFileName, ui->RadioButtonTitleCustom});

    connect(ui->btnOK, &QPushButton::clicked, this, &TFormOptions::accept);
    connect(ui->btnCannel, &QPushButton::clicked, this, &TFormOptions::reject);
    connect(ui->btnChangeOutputDir, &QPushButton::clicked, this, &TFormOptions::btnChangeOutputDirClick);

    for (QRadioButton *b : {ui->RadioButtonOriginaldirectory, ui->RadioButtonSelectdirectory,
                            ui->RadioButtonOverwritethefile, ui->RadioButtonAppendnumber})
        connect(b, &QRadioButton::clicked, this, &TFormOptions::RadioButtonOriginaldirectoryClick);
    for (QRadioButton *b : {ui->RadioButtonWordAllPages, ui->RadioButtonWordCustomRange})
        connect(b, &QRadioButton::clicked, this, &TFormOptions::RadioButtonWordAllPagesClick);
    for (QRadioButton *b : {ui->RadioButtonExcelAllPages, ui->RadioButtonExcelCustomRange})
        connect(b, &QRadioButton::clicked, this, &TFormOptions::RadioButtonExcelAllPagesClick);
    connect(ui->CheckBoxExcelPutAllPages, &QCheckBox::clicked, this,
            &TFormOptions::CheckBoxExcelPutAllPagesClick);
    for (QRadioButton *b : {ui->RadioButtonHTMLAllPages, ui->RadioButtonHTMLCustomRange})
        connect(b, &QRadioButton::clicked, this, &TFormOptions::RadioButtonHTMLAllPagesClick);
    connect(ui->CheckBoxHTMLPreserveImages, &QCheckBox::clicked, this,
            &TFormOptions::CheckBoxHTMLPreserveImagesClick);
    for (QRadioButton *b : {ui->RadioButtonTitleUseFileName, ui->RadioButtonTitleCustom})
        connect(b, &QRadioButton::clicked, this, &TFormOptions::RadioButtonTitleUseFileNameClick);
    connect(ui->ComboBoxResizingMode, &QComboBox::currentIndexChanged, this,
            &TFormOptions::ComboBoxResizingModeChange);

    for (QLineEdit *box : numberBoxes())
        box->installEventFilter(this);
    ui->GroupBoxPreserveImages->installEventFilter(this);
}

TFormOptions::~TFormOptions() = default;

bool TFormOptions::execute(QWidget *mainWindow)
{
    TFormOptions dialog(mainWindow);   // centred over it when shown
    dialog.LoadFromSettings();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.SaveToSettings();
    return true;
}

QList<QLineEdit *> TFormOptions::numberBoxes() const
{
    // In the order SaveToSettings reads them.
    return {ui->EditWordfrompage, ui->EditWordtopage, ui->EditExcelFrompage, ui->EditExcelTopage,
            ui->EditExcelLeftIndent, ui->EditExcelTopIndent, ui->EditExcelSpacing,
            ui->EditHTMLFrompage, ui->EditHTMLToPage, ui->EditHTMLQuality, ui->EditDPI,
            ui->EditResizeto, ui->EditTIFFDPI};
}

void TFormOptions::LoadFromSettings()
{
    const core::Settings &s = core::AppSettings();
    setPair(ui->RadioButtonOriginaldirectory, ui->RadioButtonSelectdirectory, s.OutputSameAsInput);
    ui->EditOutputDir->setText(s.OutputFolder);
    setPair(ui->RadioButtonOverwritethefile, ui->RadioButtonAppendnumber, s.OverwriteFile);
    ui->CheckBoxPromptRemove->setChecked(s.PromptRemove);
    ui->CheckBoxPromptOpenOuput->setChecked(s.PromptOpenOuput);
    ui->CheckBoxPlayASoundWhenFinished->setChecked(s.PlayASoundWhenFinished);

    setPair(ui->RadioButtonWordAllPages, ui->RadioButtonWordCustomRange, s.WordAllPages);
    ui->EditWordfrompage->setText(QString::number(s.WordFromPage));
    ui->EditWordtopage->setText(QString::number(s.WordToPage));
    // Exact case; an unknown value leaves the designed choice.
    if (s.WordRenderMode == QLatin1String("Flowing"))
        ui->RadioButtonFlowing->setChecked(true);
    else if (s.WordRenderMode == QLatin1String("Continuous"))
        ui->RadioButtonContinuous->setChecked(true);
    else if (s.WordRenderMode == QLatin1String("Exact"))
        ui->RadioButtonExact->setChecked(true);

    setPair(ui->RadioButtonExcelAllPages, ui->RadioButtonExcelCustomRange, s.ExcelAllPages);
    ui->EditExcelFrompage->setText(QString::number(s.ExcelFromPage));
    ui->EditExcelTopage->setText(QString::number(s.ExcelToPage));
    ui->EditExcelLeftIndent->setText(QString::number(s.ExcelLeftIndent));
    ui->EditExcelTopIndent->setText(QString::number(s.ExcelTopIndent));
    if (s.ExcelRenderMode == QLatin1String("WithFormatting"))
        ui->RadioButtonExcelWithFormatting->setChecked(true);
    else if (s.ExcelRenderMode == QLatin1String("WithoutFormatting"))
        ui->RadioButtonExcelWithoutFormatting->setChecked(true);
    ui->CheckBoxExcelPutAllPages->setChecked(s.ExcelPutAllToSign);
    ui->EditExcelSpacing->setText(QString::number(s.ExcelSpacing));

    setPair(ui->RadioButtonHTMLAllPages, ui->RadioButtonHTMLCustomRange, s.HTMLAllPages);
    ui->EditHTMLFrompage->setText(QString::number(s.HTMLFromPage));
    ui->EditHTMLToPage->setText(QString::number(s.HTMLToPage));
    ui->CheckBoxHTMLPreserveImages->setChecked(s.HTMLPreserveImages);
    setPair(ui->RadioButtonHTMLIncludeImage, ui->RadioButtonSaveimages, s.HTMLIncludeImage);
    ui->EditHTMLQuality->setText(QString::number(s.HTMLQuality));
    setPair(ui->RadioButtonTitleUseFileName, ui->RadioButtonTitleCustom, s.HTMLTitleUseFileName);
    ui->EditTitleCustom->setText(s.HTMLTitleCustom);

    selectItem(ui->ComboBoxImageFormat, s.ImageFormat);
    ui->EditDPI->setText(QString::number(s.ImageDPI));
    selectItem(ui->ComboBoxColorDepth, s.ImageColorDepth);
    selectItem(ui->ComboBoxResizingMode, s.ImageResizingMode);
    ui->EditResizeto->setText(QString::number(s.ImageResizeTo));
    ui->EditTIFFDPI->setText(QString::number(s.TIFFDPI));
    selectItem(ui->ComboBoxTIFFColorDepth, s.TIFFColorDepth);
    selectItem(ui->ComboBoxTIFFCompressionType, s.TIFFCompressType);
}

void TFormOptions::SaveToSettings()
{
    // Every number first: a box that does not convert leaves the whole record as it was.
    QList<qint32> numbers;
    for (const QLineEdit *box : numberBoxes())
        numbers.append(numberFrom(box));

    core::Settings s = core::AppSettings();
    s.OutputSameAsInput = ui->RadioButtonOriginaldirectory->isChecked();
    s.OutputFolder = ui->EditOutputDir->text();
    s.OverwriteFile = ui->RadioButtonOverwritethefile->isChecked();
    s.PromptRemove = ui->CheckBoxPromptRemove->isChecked();
    s.PromptOpenOuput = ui->CheckBoxPromptOpenOuput->isChecked();
    s.PlayASoundWhenFinished = ui->CheckBoxPlayASoundWhenFinished->isChecked();
    s.WordAllPages = ui->RadioButtonWordAllPages->isChecked();
    s.WordFromPage = numbers[0];
    s.WordToPage = numbers[1];
    if (ui->RadioButtonFlowing->isChecked())
        s.WordRenderMode = QStringLiteral("Flowing");
    if (ui->RadioButtonContinuous->isChecked())
        s.WordRenderMode = QStringLiteral("Continuous");
    if (ui->RadioButtonExact->isChecked())
        s.WordRenderMode = QStringLiteral("Exact");
    s.ExcelAllPages = ui->RadioButtonExcelAllPages->isChecked();
    s.ExcelFromPage = numbers[2];
    s.ExcelToPage = numbers[3];
    s.ExcelLeftIndent = numbers[4];
    s.ExcelTopIndent = numbers[5];
    if (ui->RadioButtonExcelWithFormatting->isChecked())
        s.ExcelRenderMode = QStringLiteral("WithFormatting");
    if (ui->RadioButtonExcelWithoutFormatting->isChecked())
        s.ExcelRenderMode = QStringLiteral("WithoutFormatting");
    s.ExcelPutAllToSign = ui->CheckBoxExcelPutAllPages->isChecked();
    s.ExcelSpacing = numbers[6];
    s.HTMLAllPages = ui->RadioButtonHTMLAllPages->isChecked();
    s.HTMLFromPage = numbers[7];
    s.HTMLToPage = numbers[8];
    s.HTMLPreserveImages = ui->CheckBoxHTMLPreserveImages->isChecked();
    s.HTMLIncludeImage = ui->RadioButtonHTMLIncludeImage->isChecked();
    s.HTMLQuality = numbers[9];
    s.HTMLTitleUseFileName = ui->RadioButtonTitleUseFileName->isChecked();
    s.HTMLTitleCustom = ui->EditTitleCustom->text();
    s.ImageFormat = ui->ComboBoxImageFormat->currentText();
    s.ImageDPI = numbers[10];
    s.ImageColorDepth = ui->ComboBoxColorDepth->currentText();
    s.ImageResizingMode = ui->ComboBoxResizingMode->currentText();
    s.ImageResizeTo = numbers[11];
    s.TIFFDPI = numbers[12];
    s.TIFFColorDepth = ui->ComboBoxTIFFColorDepth->currentText();
    s.TIFFCompressType = ui->ComboBoxTIFFCompressionType->currentText();
    core::AppSettings() = s;
}

void TFormOptions::accept()
{
    for (QLineEdit *box : numberBoxes()) {
        if (core::ParseIntLiteral(box->text()))
            continue;
        ShowErrorBox(this, QStringLiteral("'%1' is not a valid integer value.").arg(box->text()));
        for (QWidget *w = box->parentWidget(); w; w = w->parentWidget()) {
            const int tab = ui->PageControl->indexOf(w);
            if (tab >= 0) {
                ui->PageControl->setCurrentIndex(tab);
                break;
            }
        }
        box->setFocus();
        box->selectAll();
        return;
    }
    QDialog::accept();
}

void TFormOptions::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFormOptions::FormShow()
{
    setFont(QApplication::font("QMenu"));
    FitAndCentre(this);
    placePreserveImagesBox();
    const core::Branding &b = core::AppBranding();
    QTabWidget *pages = ui->PageControl;
    pages->setTabVisible(pages->indexOf(ui->TabSheetWordOptions), b.ToWord);
    pages->setTabVisible(pages->indexOf(ui->TabSheetExcelOptions), b.ToExcel);
    pages->setTabVisible(pages->indexOf(ui->TabSheetHTMLOptions), b.ToHTML);
    pages->setTabVisible(pages->indexOf(ui->TabSheetImageOptions), b.ToImage);
    pages->setTabVisible(pages->indexOf(ui->TabSheetTIFFOptions), b.ToTIFF);

    RadioButtonOriginaldirectoryClick();
    RadioButtonWordAllPagesClick();
    RadioButtonExcelAllPagesClick();
    CheckBoxExcelPutAllPagesClick();
    RadioButtonHTMLAllPagesClick();
    CheckBoxHTMLPreserveImagesClick();
    RadioButtonTitleUseFileNameClick();
    ComboBoxResizingModeChange();
}

void TFormOptions::placePreserveImagesBox()
{
    // The check box sits on the frame line of the group it governs, where its title would be;
    // it follows the group wherever the layout puts it.
    QCheckBox *box = ui->CheckBoxHTMLPreserveImages;
    box->adjustSize();
    box->move(ui->GroupBoxPreserveImages->geometry().topLeft() + QPoint(10, -4));
    box->raise();
}

void TFormOptions::RadioButtonOriginaldirectoryClick()
{
    const bool on = ui->RadioButtonSelectdirectory->isChecked();
    ui->EditOutputDir->setEnabled(on);
    ui->btnChangeOutputDir->setEnabled(on);
}

void TFormOptions::RadioButtonWordAllPagesClick()
{
    const bool on = !ui->RadioButtonWordAllPages->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui->LabelWordfrompage), static_cast<QWidget *>(ui->EditWordfrompage),
                       static_cast<QWidget *>(ui->LabelWordtopage), static_cast<QWidget *>(ui->EditWordtopage)})
        w->setEnabled(on);
}

void TFormOptions::RadioButtonExcelAllPagesClick()
{
    const bool on = !ui->RadioButtonExcelAllPages->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui->LabelExcelFrompage), static_cast<QWidget *>(ui->EditExcelFrompage),
                       static_cast<QWidget *>(ui->LabelExcelTopage), static_cast<QWidget *>(ui->EditExcelTopage)})
        w->setEnabled(on);
}

void TFormOptions::CheckBoxExcelPutAllPagesClick()
{
    const bool on = ui->CheckBoxExcelPutAllPages->isChecked();
    ui->LabelSpacing->setEnabled(on);
    ui->EditExcelSpacing->setEnabled(on);
}

void TFormOptions::RadioButtonHTMLAllPagesClick()
{
    const bool on = !ui->RadioButtonHTMLAllPages->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui->LabelHTMLFrompage), static_cast<QWidget *>(ui->EditHTMLFrompage),
                       static_cast<QWidget *>(ui->LabelHTMLTopage), static_cast<QWidget *>(ui->EditHTMLToPage)})
        w->setEnabled(on);
}

void TFormOptions::CheckBoxHTMLPreserveImagesClick()
{
    const bool on = ui->CheckBoxHTMLPreserveImages->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ui->RadioButtonHTMLIncludeImage),
                       static_cast<QWidget *>(ui->RadioButtonSaveimages),
                       static_cast<QWidget *>(ui->LabelQuality), static_cast<QWidget *>(ui->EditHTMLQuality)})
        w->setEnabled(on);
}

void TFormOptions::RadioButtonTitleUseFileNameClick()
{
    ui->EditTitleCustom->setEnabled(!ui->RadioButtonTitleUseFileName->isChecked());
}

void TFormOptions::ComboBoxResizingModeChange()
{
    const bool on = ui->ComboBoxResizingMode->currentIndex() != 0;
    ui->LabelResizeto->setEnabled(on);
    ui->EditResizeto->setEnabled(on);
}

void TFormOptions::btnChangeOutputDirClick()
{
    QString folder = core::AppSettings().OutputFolder;
    if (!BrowseForFolder(this, folder, QStringLiteral("Please select a folder")))
        return;
    ui->EditOutputDir->setText(core::AddTrailingBackslash(folder));
    // Stored at once: the choice survives Cancel, and the next picker starts there.
    core::AppSettings().OutputFolder = ui->EditOutputDir->text();
}

void TFormOptions::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();   // no button answers Escape; the close box still cancels
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->GroupBoxPreserveImages) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            placePreserveImagesBox();
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Tab: case Qt::Key_Backtab:
        case Qt::Key_Escape:
            return QDialog::eventFilter(watched, event);   // dialog keys, not typed characters
        case Qt::Key_Delete:
            return false;   // an editing key, though X11 hands it over with the text "\x7f"
        default:
            break;
        }
        const QString text = key->text();
        if (text.isEmpty())
            return false;   // cursor movement and other keys that type nothing
        if (text.size() == 1 && (text[0] == QChar(8) || (text[0] >= u'0' && text[0] <= u'9')))
            return false;
        QApplication::beep();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
