/*
 * Carries the application's settings record through a modal tabbed form: execute loads the record
 * into the controls, runs the dialog and writes the controls back once it is accepted. The number
 * boxes form one ordered list that serves the key filter, the check in accept and the indexed
 * reads in SaveToSettings. Small enable methods grey out fields that the current choice does not
 * use; they run on user clicks and again whenever the program shows the form, because loading
 * checks buttons without a click. Picking an output folder is the one step that writes to the
 * shared record before acceptance.
 */
#include "settings/TFormOptions.h"
#include "ui_TFormOptions.h"

#include "common/DialogPlacement.h"
#include "common/ErrorBox.h"
#include "core/Error.h"
#include "core/Globals.h"
#include "core/NumberSyntax.h"
#include "core/OutputNaming.h"
#include "core/PathUtils.h"
#include "core/RecognitionLanguages.h"
#include "core/WindowPlacement.h"
#include "list/BrowseForFolder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLayout>
#include <QTabBar>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>

namespace {

// Both calls are needed. In an exclusive group Qt ignores unchecking the checked button, so for
// value false the first call may do nothing, and it is checking the second button that clears the
// first.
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

// Throws rather than falling back to a default. Through execute the throw is not reached, because
// accept has already tested the same boxes with the same parser; it protects direct callers of
// SaveToSettings.
qint32 numberFrom(const QLineEdit *box)
{
    const auto value = core::ParseIntLiteral(box->text());
    if (!value)
        throw core::Error(QStringLiteral("'%1' is not a valid integer value.").arg(box->text()));
    return *value;
}

} // namespace

// Builds and wires the form but fills in no settings, so LoadFromSettings has to run before the
// dialog is shown. The window flags name the title, system menu and close button explicitly, which
// leaves out minimise and maximise.
TFormOptions::TFormOptions(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TFormOptions>())
{
    // Creates the controls; the m_ui pointers used below are not set before this call.
    m_ui->setupUi(this);
    // Opens on the first tab, whichever page was current when the form was designed.
    m_ui->PageControl->setCurrentIndex(0);

    // Each radio set is its own group: automatic exclusivity would also reach into the
    // nested image group of the HTML page.
    const auto group = [this](std::initializer_list<QAbstractButton *> buttons) {
        // Exclusive by default and owned by the dialog, so the pointer need not be kept.
        auto *g = new QButtonGroup(this);
        for (QAbstractButton *b : buttons)
            g->addButton(b);
    };
    group({m_ui->RadioButtonOriginaldirectory, m_ui->RadioButtonSelectdirectory});
    group({m_ui->RadioButtonOverwritethefile, m_ui->RadioButtonAppendnumber});
    group({m_ui->RadioButtonWordAllPages, m_ui->RadioButtonWordCustomRange});
    group({m_ui->RadioButtonFlowing, m_ui->RadioButtonContinuous, m_ui->RadioButtonExact});
    group({m_ui->RadioButtonExcelWithFormatting, m_ui->RadioButtonExcelWithoutFormatting});
    group({m_ui->RadioButtonExcelAllPages, m_ui->RadioButtonExcelCustomRange});
    group({m_ui->RadioButtonHTMLAllPages, m_ui->RadioButtonHTMLCustomRange});
    group({m_ui->RadioButtonHTMLIncludeImage, m_ui->RadioButtonSaveimages});
    group({m_ui->RadioButtonTitleUseFileName, m_ui->RadioButtonTitleCustom});

    connect(m_ui->btnOK, &QPushButton::clicked, this, &TFormOptions::accept);
    connect(m_ui->btnCannel, &QPushButton::clicked, this, &TFormOptions::reject);
    connect(m_ui->btnChangeOutputDir, &QPushButton::clicked, this, &TFormOptions::chooseOutputFolder);

    for (QRadioButton *b : {m_ui->RadioButtonOriginaldirectory, m_ui->RadioButtonSelectdirectory,
                            m_ui->RadioButtonOverwritethefile, m_ui->RadioButtonAppendnumber})
        connect(b, &QRadioButton::clicked, this, &TFormOptions::enableOutputFolder);
    // Also when the choice moves by keyboard or from code.
    connect(m_ui->RadioButtonSelectdirectory, &QRadioButton::toggled, this,
            &TFormOptions::enableOutputFolder);
    // The clicked signal comes from a user's click and not from setChecked, so loading the
    // settings does not reach these slots; prepareToShow calls them itself for that reason.
    for (QRadioButton *b : {m_ui->RadioButtonWordAllPages, m_ui->RadioButtonWordCustomRange})
        connect(b, &QRadioButton::clicked, this, &TFormOptions::enableWordPageRange);
    for (QRadioButton *b : {m_ui->RadioButtonExcelAllPages, m_ui->RadioButtonExcelCustomRange})
        connect(b, &QRadioButton::clicked, this, &TFormOptions::enableExcelPageRange);
    connect(m_ui->CheckBoxExcelPutAllPages, &QCheckBox::clicked, this,
            &TFormOptions::enableSpacing);
    for (QRadioButton *b : {m_ui->RadioButtonHTMLAllPages, m_ui->RadioButtonHTMLCustomRange})
        connect(b, &QRadioButton::clicked, this, &TFormOptions::enableHtmlPageRange);
    connect(m_ui->CheckBoxHTMLPreserveImages, &QCheckBox::clicked, this,
            &TFormOptions::enableImageChoices);
    for (QRadioButton *b : {m_ui->RadioButtonTitleUseFileName, m_ui->RadioButtonTitleCustom})
        connect(b, &QRadioButton::clicked, this, &TFormOptions::enableCustomTitle);
    // Unlike clicked, this signal also fires when code changes the index, so loading a mode
    // updates the size box too.
    connect(m_ui->ComboBoxResizingMode, &QComboBox::currentIndexChanged, this,
            &TFormOptions::enableResizeTo);
    connect(m_ui->CheckBoxRecognizeText, &QCheckBox::toggled, this, &TFormOptions::enableRecognitionLanguages);

    // Only languages whose data is installed can be chosen.
    for (const QString &code : core::InstalledRecognitionLanguages(core::RecognitionDataFolder())) {
        // Only the part before the first underscore names the language: "chi_sim" is looked up as
        // "chi" and listed as "Chinese (chi_sim)". A code Qt does not know is listed as it stands.
        const QLocale::Language language = QLocale::codeToLanguage(code.section(u'_', 0, 0));
        const QString name = language == QLocale::AnyLanguage ? code
                                                              : QLocale::languageToString(language) + QStringLiteral(" (") + code + u')';
        // Constructing the item with the list as parent adds it there and gives the list
        // ownership.
        auto *item = new QListWidgetItem(name, m_ui->ListRecognitionLanguages);
        // The raw code travels with the item, since loading and saving compare codes and not the
        // displayed names.
        item->setData(Qt::UserRole, code);
        // Without the selectable flag a row can be ticked but not highlighted.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // The check box is drawn only once a check state has been set, so even an unticked row
        // needs this.
        item->setCheckState(Qt::Unchecked);
    }

    // The filter sees each key press before the box does and can refuse it.
    for (QLineEdit *box : numberBoxes())
        box->installEventFilter(this);
    // Watched for moves and resizes, so that the check box lying over its frame can follow.
    m_ui->GroupBoxPreserveImages->installEventFilter(this);
}

// Defined here because unique_ptr needs the complete Ui::TFormOptions to delete it, and the header
// only declares that type.
TFormOptions::~TFormOptions() = default;

// Load, exec and save must keep this order. After a cancel the record is untouched apart from a
// folder picked with the change button.
bool TFormOptions::execute(QWidget *mainWindow)
{
    TFormOptions dialog(mainWindow);   // centred over it when shown
    dialog.LoadFromSettings();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.SaveToSettings();
    return true;
}

// The position in this list is the index SaveToSettings uses, so a box added in the middle shifts
// every later one. For example, a new box after EditExcelSpacing (index 6) would take index 7, and
// the HTML start page now read from numbers[7] would have to be read from numbers[8]. It is also
// the order in which accept looks for the first bad entry.
QList<QLineEdit *> TFormOptions::numberBoxes() const
{
    // In the order SaveToSettings reads them.
    return {m_ui->EditWordfrompage, m_ui->EditWordtopage, m_ui->EditExcelFrompage, m_ui->EditExcelTopage,
            m_ui->EditExcelLeftIndent, m_ui->EditExcelTopIndent, m_ui->EditExcelSpacing,
            m_ui->EditHTMLFrompage, m_ui->EditHTMLToPage, m_ui->EditHTMLQuality, m_ui->EditDPI,
            m_ui->EditResizeto, m_ui->EditTIFFDPI};
}

// Only fills the controls; which of them are enabled is settled later by prepareToShow. Numbers
// set here do not pass the key filter, so a negative value in the record is displayed although its
// minus sign could not be typed.
void TFormOptions::LoadFromSettings()
{
    const core::Settings &s = core::AppSettings();
    setPair(m_ui->RadioButtonOriginaldirectory, m_ui->RadioButtonSelectdirectory, s.OutputSameAsInput);
    m_ui->EditOutputDir->setText(s.OutputFolder);
    m_ui->CheckBoxKeepFolderStructure->setChecked(s.KeepFolderStructure);
    setPair(m_ui->RadioButtonOverwritethefile, m_ui->RadioButtonAppendnumber, s.OverwriteFile);
    m_ui->CheckBoxPromptRemove->setChecked(s.PromptRemove);
    m_ui->CheckBoxPromptOpenOuput->setChecked(s.PromptOpenOuput);
    m_ui->CheckBoxPlayASoundWhenFinished->setChecked(s.PlayASoundWhenFinished);

    setPair(m_ui->RadioButtonWordAllPages, m_ui->RadioButtonWordCustomRange, s.WordAllPages);
    m_ui->EditWordfrompage->setText(QString::number(s.WordFromPage));
    m_ui->EditWordtopage->setText(QString::number(s.WordToPage));
    // Exact case; an unknown value leaves the designed choice.
    if (s.WordRenderMode == QLatin1String("Flowing"))
        m_ui->RadioButtonFlowing->setChecked(true);
    else if (s.WordRenderMode == QLatin1String("Continuous"))
        m_ui->RadioButtonContinuous->setChecked(true);
    else if (s.WordRenderMode == QLatin1String("Exact"))
        m_ui->RadioButtonExact->setChecked(true);
    // The record keeps the format as text, while the form needs a yes or no; SaveToSettings turns
    // the choice back into "docx" or "doc".
    setPair(m_ui->RadioButtonWordDocx, m_ui->RadioButtonWordDoc, core::WordAsDocx(s));

    setPair(m_ui->RadioButtonExcelAllPages, m_ui->RadioButtonExcelCustomRange, s.ExcelAllPages);
    m_ui->EditExcelFrompage->setText(QString::number(s.ExcelFromPage));
    m_ui->EditExcelTopage->setText(QString::number(s.ExcelToPage));
    m_ui->EditExcelLeftIndent->setText(QString::number(s.ExcelLeftIndent));
    m_ui->EditExcelTopIndent->setText(QString::number(s.ExcelTopIndent));
    // As with the Word mode, a value that matches neither name changes no button.
    if (s.ExcelRenderMode == QLatin1String("WithFormatting"))
        m_ui->RadioButtonExcelWithFormatting->setChecked(true);
    else if (s.ExcelRenderMode == QLatin1String("WithoutFormatting"))
        m_ui->RadioButtonExcelWithoutFormatting->setChecked(true);
    m_ui->CheckBoxExcelPutAllPages->setChecked(s.ExcelPutAllToSign);
    m_ui->EditExcelSpacing->setText(QString::number(s.ExcelSpacing));
    setPair(m_ui->RadioButtonExcelXlsx, m_ui->RadioButtonExcelXls, core::ExcelAsXlsx(s));

    setPair(m_ui->RadioButtonHTMLAllPages, m_ui->RadioButtonHTMLCustomRange, s.HTMLAllPages);
    m_ui->EditHTMLFrompage->setText(QString::number(s.HTMLFromPage));
    m_ui->EditHTMLToPage->setText(QString::number(s.HTMLToPage));
    m_ui->CheckBoxHTMLPreserveImages->setChecked(s.HTMLPreserveImages);
    setPair(m_ui->RadioButtonHTMLIncludeImage, m_ui->RadioButtonSaveimages, s.HTMLIncludeImage);
    m_ui->EditHTMLQuality->setText(QString::number(s.HTMLQuality));
    setPair(m_ui->RadioButtonTitleUseFileName, m_ui->RadioButtonTitleCustom, s.HTMLTitleUseFileName);
    m_ui->EditTitleCustom->setText(s.HTMLTitleCustom);

    // The match ignores case but saving stores the list's own spelling, so a stored value that
    // differs only in case is rewritten on OK.
    selectItem(m_ui->ComboBoxImageFormat, s.ImageFormat);
    m_ui->EditDPI->setText(QString::number(s.ImageDPI));
    selectItem(m_ui->ComboBoxColorDepth, s.ImageColorDepth);
    selectItem(m_ui->ComboBoxResizingMode, s.ImageResizingMode);
    m_ui->EditResizeto->setText(QString::number(s.ImageResizeTo));
    m_ui->EditTIFFDPI->setText(QString::number(s.TIFFDPI));
    selectItem(m_ui->ComboBoxTIFFColorDepth, s.TIFFColorDepth);
    selectItem(m_ui->ComboBoxTIFFCompressionType, s.TIFFCompressType);

    m_ui->CheckBoxRecognizeText->setChecked(s.RecognizeText);
    // "eng+deu" gives two codes. Skipping empty parts makes an empty setting an empty list instead
    // of a list holding one empty code.
    const QStringList chosen = s.RecognitionLanguages.split(u'+', Qt::SkipEmptyParts);
    for (int i = 0; i < m_ui->ListRecognitionLanguages->count(); ++i) {
        QListWidgetItem *item = m_ui->ListRecognitionLanguages->item(i);
        // Every row is set, ticked or not, so a second load leaves no ticks from the first. Codes
        // are compared with exact case.
        item->setCheckState(chosen.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Works on a copy of the record and assigns it back in one step at the end, so other code never
// sees half of the new settings.
void TFormOptions::SaveToSettings()
{
    // Every number first: a box that does not convert leaves the whole record as it was.
    QList<qint32> numbers;
    for (const QLineEdit *box : numberBoxes())
        numbers.append(numberFrom(box));

    // Starting from the current record keeps the fields that this form does not edit.
    core::Settings s = core::AppSettings();
    s.OutputSameAsInput = m_ui->RadioButtonOriginaldirectory->isChecked();
    s.OutputFolder = m_ui->EditOutputDir->text();
    s.KeepFolderStructure = m_ui->CheckBoxKeepFolderStructure->isChecked();
    s.WordFileFormat = m_ui->RadioButtonWordDocx->isChecked() ? QStringLiteral("docx") : QStringLiteral("doc");
    s.ExcelFileFormat = m_ui->RadioButtonExcelXlsx->isChecked() ? QStringLiteral("xlsx") : QStringLiteral("xls");
    s.OverwriteFile = m_ui->RadioButtonOverwritethefile->isChecked();
    s.PromptRemove = m_ui->CheckBoxPromptRemove->isChecked();
    s.PromptOpenOuput = m_ui->CheckBoxPromptOpenOuput->isChecked();
    s.PlayASoundWhenFinished = m_ui->CheckBoxPlayASoundWhenFinished->isChecked();
    s.WordAllPages = m_ui->RadioButtonWordAllPages->isChecked();
    s.WordFromPage = numbers[0];
    s.WordToPage = numbers[1];
    // There is no final else: with none of the three buttons checked, the mode copied from the
    // record stays.
    if (m_ui->RadioButtonFlowing->isChecked())
        s.WordRenderMode = QStringLiteral("Flowing");
    if (m_ui->RadioButtonContinuous->isChecked())
        s.WordRenderMode = QStringLiteral("Continuous");
    if (m_ui->RadioButtonExact->isChecked())
        s.WordRenderMode = QStringLiteral("Exact");
    s.ExcelAllPages = m_ui->RadioButtonExcelAllPages->isChecked();
    s.ExcelFromPage = numbers[2];
    s.ExcelToPage = numbers[3];
    s.ExcelLeftIndent = numbers[4];
    s.ExcelTopIndent = numbers[5];
    if (m_ui->RadioButtonExcelWithFormatting->isChecked())
        s.ExcelRenderMode = QStringLiteral("WithFormatting");
    if (m_ui->RadioButtonExcelWithoutFormatting->isChecked())
        s.ExcelRenderMode = QStringLiteral("WithoutFormatting");
    s.ExcelPutAllToSign = m_ui->CheckBoxExcelPutAllPages->isChecked();
    s.ExcelSpacing = numbers[6];
    s.HTMLAllPages = m_ui->RadioButtonHTMLAllPages->isChecked();
    s.HTMLFromPage = numbers[7];
    s.HTMLToPage = numbers[8];
    s.HTMLPreserveImages = m_ui->CheckBoxHTMLPreserveImages->isChecked();
    s.HTMLIncludeImage = m_ui->RadioButtonHTMLIncludeImage->isChecked();
    s.HTMLQuality = numbers[9];
    s.HTMLTitleUseFileName = m_ui->RadioButtonTitleUseFileName->isChecked();
    s.HTMLTitleCustom = m_ui->EditTitleCustom->text();
    // Combo boxes are stored by displayed text and not by index, which is what selectItem searches
    // for on the next load.
    s.ImageFormat = m_ui->ComboBoxImageFormat->currentText();
    s.ImageDPI = numbers[10];
    s.ImageColorDepth = m_ui->ComboBoxColorDepth->currentText();
    s.ImageResizingMode = m_ui->ComboBoxResizingMode->currentText();
    s.ImageResizeTo = numbers[11];
    s.TIFFDPI = numbers[12];
    s.TIFFColorDepth = m_ui->ComboBoxTIFFColorDepth->currentText();
    s.TIFFCompressType = m_ui->ComboBoxTIFFCompressionType->currentText();
    s.RecognizeText = m_ui->CheckBoxRecognizeText->isChecked();
    // The languages ticked, in the list's order; a language no longer installed is dropped.
    QStringList languages;
    for (int i = 0; i < m_ui->ListRecognitionLanguages->count(); ++i) {
        const QListWidgetItem *item = m_ui->ListRecognitionLanguages->item(i);
        if (item->checkState() == Qt::Checked)
            languages << item->data(Qt::UserRole).toString();
    }
    // Two ticks give a text such as "eng+deu"; no ticks give an empty one, which LoadFromSettings
    // reads back as no languages.
    s.RecognitionLanguages = languages.join(u'+');
    core::AppSettings() = s;
}

// Keeps the dialog open while any number box does not convert, and takes the user to the first
// such box. Disabled boxes are tested as well, because SaveToSettings converts the whole list
// whatever the radio buttons say.
void TFormOptions::accept()
{
    for (QLineEdit *box : numberBoxes()) {
        if (core::ParseIntLiteral(box->text()))
            continue;
        ShowErrorBox(this, QStringLiteral("'%1' is not a valid integer value.").arg(box->text()));
        // A box may sit inside a group box and not directly on its page, so the search climbs
        // through the parents until one of them is a tab page; indexOf gives -1 for the others.
        for (QWidget *w = box->parentWidget(); w; w = w->parentWidget()) {
            const int tab = m_ui->PageControl->indexOf(w);
            if (tab >= 0) {
                // The page has to be in front before the box is focused, since a widget on a
                // hidden page cannot show the cursor.
                m_ui->PageControl->setCurrentIndex(tab);
                break;
            }
        }
        box->setFocus();
        // With the bad text selected, the next digit typed replaces it.
        box->selectAll();
        return;
    }
    QDialog::accept();
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. Skipping them keeps the dialog from being resized and centred again under the user.
void TFormOptions::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        prepareToShow();
    QDialog::showEvent(event);
}

// The order matters. The font comes first because the tab bar and check box are measured in it,
// hidden tabs must be gone before the tab bar is measured, and the check box is placed after
// FitAndCentre because it depends on the group's final position.
void TFormOptions::prepareToShow()
{
    setFont(QApplication::font("QMenu"));
    const core::Branding &b = core::AppBranding();
    QTabWidget *pages = m_ui->PageControl;
    // Hiding a tab removes neither the page nor its controls, so their values are still loaded,
    // checked and saved. Pages are found through indexOf, so reordering the tabs does not break
    // this.
    pages->setTabVisible(pages->indexOf(m_ui->TabSheetWordOptions), b.ToWord);
    pages->setTabVisible(pages->indexOf(m_ui->TabSheetExcelOptions), b.ToExcel);
    pages->setTabVisible(pages->indexOf(m_ui->TabSheetHTMLOptions), b.ToHTML);
    pages->setTabVisible(pages->indexOf(m_ui->TabSheetImageOptions), b.ToImage);
    pages->setTabVisible(pages->indexOf(m_ui->TabSheetTIFFOptions), b.ToTIFF);
    // Every tab within the frame: the pages are at least as wide as the tabs in this font.
    pages->setMinimumWidth(qMax(553, pages->tabBar()->sizeHint().width() + 2));
    FitAndCentre(this);
    placePreserveImagesBox();

    // Brings each dependent control in line with the loaded values, which the clicked connections
    // did not report.
    enableOutputFolder();
    enableWordPageRange();
    enableExcelPageRange();
    enableSpacing();
    enableHtmlPageRange();
    enableImageChoices();
    enableCustomTitle();
    enableResizeTo();
    enableRecognitionLanguages();
}

void TFormOptions::placePreserveImagesBox()
{
    // The check box sits on the frame line of the group it governs, where its title would be;
    // it follows the group wherever the layout puts it.
    QCheckBox *box = m_ui->CheckBoxHTMLPreserveImages;
    // The position below is in the parent's coordinates, so the check box and the group must share
    // one parent.
    QGroupBox *group = m_ui->GroupBoxPreserveImages;
    // Comes before the height is read below, because the current font decides the size.
    box->adjustSize();
    // Ten pixels in from the group's left edge and four above its top: a group at (12, 100) puts
    // the check box at (22, 96).
    box->move(group->geometry().topLeft() + QPoint(10, -4));
    // Siblings are painted in stacking order, so without this the group could cover the check box.
    box->raise();
    // The group's first line starts below the check box, which is taller than a title; the
    // same gap as between the lines below.
    QLayout *lines = group->layout();
    // The check box reaches height - 4 below the group's top edge. One line spacing is added, and
    // the frame's own inset is taken off because the layout margin starts inside it. With height
    // 20, spacing 6 and inset 1 this gives 21; the result never falls below 6.
    const int top = qMax(6, box->height() - 4 + lines->spacing() - group->contentsRect().top());
    QMargins margins = lines->contentsMargins();
    // Changing the margins triggers a new layout, which can resize the group and bring eventFilter
    // back here. Writing only a different value lets that cycle end.
    if (margins.top() != top) {
        margins.setTop(top);
        lines->setContentsMargins(margins);
    }
}

// Greyed fields keep their contents, and SaveToSettings stores them even while the original folder
// is chosen, so switching back later restores the earlier folder.
void TFormOptions::enableOutputFolder()
{
    const bool on = m_ui->RadioButtonSelectdirectory->isChecked();
    m_ui->EditOutputDir->setEnabled(on);
    m_ui->btnChangeOutputDir->setEnabled(on);
    m_ui->CheckBoxKeepFolderStructure->setEnabled(on);
}

// The ticks survive while the list is greyed and are saved with recognition off.
void TFormOptions::enableRecognitionLanguages()
{
    const bool on = m_ui->CheckBoxRecognizeText->isChecked();
    m_ui->LabelRecognitionLanguages->setEnabled(on);
    m_ui->ListRecognitionLanguages->setEnabled(on);
}

void TFormOptions::enableWordPageRange()
{
    // Reads only the "all pages" button, so the range is open whenever that one is not checked.
    const bool on = !m_ui->RadioButtonWordAllPages->isChecked();
    // The casts give labels and edits one common pointer type, which the braced list needs for its
    // element type to be deduced.
    for (QWidget *w : {static_cast<QWidget *>(m_ui->LabelWordfrompage), static_cast<QWidget *>(m_ui->EditWordfrompage),
                       static_cast<QWidget *>(m_ui->LabelWordtopage), static_cast<QWidget *>(m_ui->EditWordtopage)})
        w->setEnabled(on);
}

void TFormOptions::enableExcelPageRange()
{
    const bool on = !m_ui->RadioButtonExcelAllPages->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_ui->LabelExcelFrompage), static_cast<QWidget *>(m_ui->EditExcelFrompage),
                       static_cast<QWidget *>(m_ui->LabelExcelTopage), static_cast<QWidget *>(m_ui->EditExcelTopage)})
        w->setEnabled(on);
}

// Reads the check box again and does not take the state from the signal, so the same method serves
// both the click and prepareToShow.
void TFormOptions::enableSpacing()
{
    const bool on = m_ui->CheckBoxExcelPutAllPages->isChecked();
    m_ui->LabelSpacing->setEnabled(on);
    m_ui->EditExcelSpacing->setEnabled(on);
}

void TFormOptions::enableHtmlPageRange()
{
    const bool on = !m_ui->RadioButtonHTMLAllPages->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_ui->LabelHTMLFrompage), static_cast<QWidget *>(m_ui->EditHTMLFrompage),
                       static_cast<QWidget *>(m_ui->LabelHTMLTopage), static_cast<QWidget *>(m_ui->EditHTMLToPage)})
        w->setEnabled(on);
}

// Both ways of storing images and the quality box depend on images being kept at all; the choice
// between the two is left as it was.
void TFormOptions::enableImageChoices()
{
    const bool on = m_ui->CheckBoxHTMLPreserveImages->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_ui->RadioButtonHTMLIncludeImage),
                       static_cast<QWidget *>(m_ui->RadioButtonSaveimages),
                       static_cast<QWidget *>(m_ui->LabelQuality), static_cast<QWidget *>(m_ui->EditHTMLQuality)})
        w->setEnabled(on);
}

void TFormOptions::enableCustomTitle()
{
    m_ui->EditTitleCustom->setEnabled(!m_ui->RadioButtonTitleUseFileName->isChecked());
}

void TFormOptions::enableResizeTo()
{
    // Entry 0 is the only one that turns the size box off. With no entry selected the index is -1,
    // so the box stays enabled.
    const bool on = m_ui->ComboBoxResizingMode->currentIndex() != 0;
    m_ui->LabelResizeto->setEnabled(on);
    m_ui->EditResizeto->setEnabled(on);
}

// The picker starts from the folder in the record, not from text typed into the box since. When it
// returns false, both the box and the record stay as they are.
void TFormOptions::chooseOutputFolder()
{
    QString folder = core::AppSettings().OutputFolder;
    if (!BrowseForFolder(this, folder, QStringLiteral("Please select a folder")))
        return;
    m_ui->EditOutputDir->setText(core::AddTrailingBackslash(folder));
    // Stored at once: the choice survives Cancel, and the next picker starts there.
    core::AppSettings().OutputFolder = m_ui->EditOutputDir->text();
}

// QDialog would cancel on Escape, so the key is consumed before the base class sees it.
void TFormOptions::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();   // no button answers Escape; the close box still cancels
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returning true withholds the event from the watched widget. Only key presses are filtered; text
// pasted with the mouse does not come through here, which is one reason accept parses every box
// again.
bool TFormOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->GroupBoxPreserveImages) {
        // The group already has its new geometry when these events are sent, so the check box can
        // be placed from it directly.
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
        // Character 8 is Backspace. A "7" goes through to the box, while "a", "-" or "." falls to
        // the beep below.
        if (text.size() == 1 && (text[0] == QChar(8) || (text[0] >= u'0' && text[0] <= u'9')))
            return false;
        QApplication::beep();
        // Ends the key press here, so the refused character never reaches the box.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
