// The Options dialog on real widgets, found by their names.
#include "core/Error.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "settings/TFormOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QGroupBox>
#include <functional>

// Lets QTest::addColumn and QFETCH carry a whole core::Settings record as one column, as the round
// trip test does.
Q_DECLARE_METATYPE(core::Settings)

namespace {

// Answers the next modal window that appears, from the event loop.
void whenModal(std::function<void(QWidget *)> answer)
{
    // Call whenModal before the action that opens the window: that action blocks in a nested event
    // loop, and only this timer ticking inside it can answer. It polls every 10 ms until a modal
    // window is there, so each call needs one to follow, or it would answer a window meant for
    // someone else. Whatever the answer captures by reference must live until then.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            // Stopped before the answer runs, so that an answer which spins the event loop is not
            // entered a second time. The timer is the sender of the running slot, so it is deleted
            // later, not here.
            timer->stop();
            timer->deleteLater();
            answer(w);
        }
    });
    timer->start();
}

// Searches all levels below parent for an object with this name and of type T; a control of
// another class counts as missing. A miss ends the whole test program through qFatal, so callers
// use the result without a null check.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Starts from the defaults and changes each field by hand. A new dialog field needs a line here as
// well: left at its default, it would pass the round trip even if the dialog never loaded or saved
// it.
core::Settings otherValues()
{
    // Every field of the dialog differs from its default.
    core::Settings s = core::DefaultSettings("/docs");
    s.OutputSameAsInput = false;
    s.OutputFolder = "/out/put";
    s.KeepFolderStructure = true;
    s.OverwriteFile = true;
    s.PromptRemove = true;
    s.PromptOpenOuput = false;
    s.PlayASoundWhenFinished = false;
    s.WordAllPages = false;
    s.WordFromPage = 3;
    // Page numbers are plain signed integers to load and save. The key filter would not let anyone
    // type this minus sign, yet the value has to come back unchanged.
    s.WordToPage = -7;
    s.WordRenderMode = "Exact";
    s.ExcelAllPages = false;
    s.ExcelFromPage = 4;
    s.ExcelToPage = 9;
    s.ExcelLeftIndent = 11;
    s.ExcelTopIndent = 12;
    s.ExcelRenderMode = "WithoutFormatting";
    s.ExcelPutAllToSign = true;
    s.ExcelSpacing = 5;
    s.HTMLAllPages = false;
    s.HTMLFromPage = 2;
    s.HTMLToPage = 6;
    s.HTMLPreserveImages = false;
    s.HTMLIncludeImage = true;
    s.HTMLQuality = 55;
    s.HTMLTitleUseFileName = false;
    // Quotes and a comma show that the title passes through the control verbatim.
    s.HTMLTitleCustom = "My \"title\", here";
    s.ImageFormat = "GIF";
    s.ImageDPI = 300;
    s.ImageColorDepth = "Grayscale 32-bit";
    s.ImageResizingMode = "Height";
    s.ImageResizeTo = 640;
    s.TIFFDPI = 200;
    s.TIFFColorDepth = "Monochrome (Black and White)";
    s.TIFFCompressType = "LZW";
    // The dialog has no control for the ribbon flag and the skin name. They differ from the
    // defaults so that the tests can tell whether saving leaves the record's own values alone.
    s.RibbonForm = false;
    s.ASkinName = "Dark";
    s.WordFileFormat = "docx";
    s.ExcelFileFormat = "xlsx";
    return s;
}

} // namespace

// Qt Test runs the private slots in the order declared, once for each row that the matching _data
// slot adds. Each test builds its own form on the stack; what they share are the global title,
// branding and settings records.
class TestFormOptions : public QObject {
    Q_OBJECT

private slots:
    void init();

    void captionsAndInitialState();
    void roundTripKeepsEveryValue_data();
    void roundTripKeepsEveryValue();
    void hiddenTabsKeepTheirValues();
    void listsMatchWithoutRegardToCase_data();
    void listsMatchWithoutRegardToCase();
    void unknownRenderModeKeepsTheDesignedChoice();
    void saveAsChoices_data();
    void saveAsChoices();
    void enablingFollowsTheControls();
    void keepFolderStructureFollowsTheOutputChoice_data();
    void keepFolderStructureFollowsTheOutputChoice();
    void keyFilterTakesOnlyDigitsAndEditingKeys_data();
    void keyFilterTakesOnlyDigitsAndEditingKeys();
    void invalidNumberKeepsTheDialogOpenAndAssignsNothing_data();
    void invalidNumberKeepsTheDialogOpenAndAssignsNothing();
    void changeStoresTheFolderAtOnce();
    void recognitionOffersTheInstalledLanguages();
};

// Runs before every test and every data row. The accessors return references to global records
// that the tests overwrite, so without this reset one row would start from the values of the last.
void TestFormOptions::init()
{
    core::ApplicationTitle() = "Options Test";
    core::AppBranding() = core::Branding();
    core::AppSettings() = core::DefaultSettings("/docs");
}

// LoadFromSettings is left out on purpose here: the checks below see the texts and choices the
// form is constructed with, not those taken from a settings record.
void TestFormOptions::captionsAndInitialState()
{
    TFormOptions form(nullptr);
    QCOMPARE(form.windowTitle(), QString("Options"));
    form.show();
    QVERIFY(form.width() >= 570 && form.height() >= 401);   // the designed size is the least
    form.hide();
    auto *pages = child<QTabWidget>(&form, "PageControl");
    QStringList tabs;
    for (int i = 0; i < pages->count(); ++i)
        tabs << pages->tabText(i);
    QCOMPARE(tabs, (QStringList{"Conversions", "Misc", "Word Options", "Excel Options",
                                "HTML Options", "Image Options", "TIFF Options"}));
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(child<QGroupBox>(&form, "GroupBoxOverwrite")->title(), QString("&Overwirte Options"));
    QCOMPARE(child<QRadioButton>(&form, "RadioButtonOverwritethefile")->text(), QString("Overwirte the file"));
    QCOMPARE(child<QRadioButton>(&form, "RadioButtonAppendnumber")->text(),
             QString("Append number to filename  [document(1).doc, document(2).doc etc.]"));
    QCOMPARE(child<QLabel>(&form, "LabelCompressionType")->text(), QString("Compression Type"));
    QVERIFY(child<QRadioButton>(&form, "RadioButtonOverwritethefile")->isChecked());
    QVERIFY(child<QRadioButton>(&form, "RadioButtonSaveimages")->isChecked());
    QVERIFY(child<QCheckBox>(&form, "CheckBoxHTMLPreserveImages")->isChecked());
    QCOMPARE(child<QComboBox>(&form, "ComboBoxImageFormat")->currentText(), QString("JPG"));
    QCOMPARE(child<QComboBox>(&form, "ComboBoxColorDepth")->currentText(),
             QString("Monochrome (Black and White)"));
    QVERIFY(child<QPushButton>(&form, "btnOK")->isDefault());
    QVERIFY(child<QLineEdit>(&form, "EditOutputDir")->isReadOnly());

    // Keyboard order on the Excel page: the options group before the page group below it.
    QWidget *w = child<QWidget>(&form, "EditExcelSpacing");
    // Pins the direct neighbour in the tab order, so a focusable or other widget inserted between
    // these two fails the check even if the rest of the order is unchanged.
    QCOMPARE(w->nextInFocusChain()->objectName(), QString("RadioButtonExcelAllPages"));
    QCOMPARE(child<QWidget>(&form, "EditHTMLQuality")->nextInFocusChain()->objectName(),
             QString("CheckBoxHTMLPreserveImages"));
}

void TestFormOptions::roundTripKeepsEveryValue_data()
{
    QTest::addColumn<core::Settings>("settings");
    QTest::newRow("defaults") << core::DefaultSettings("/docs");
    QTest::newRow("every value changed") << otherValues();
    // Takes the choices that the row above leaves out, so that further radio buttons and list
    // items are covered, together with an empty folder.
    core::Settings s = otherValues();
    s.WordRenderMode = "Flowing";
    s.ImageFormat = "TIFF";
    s.ImageResizingMode = "Width";
    s.TIFFCompressType = "CCITT4";
    // The smallest 32-bit int, written as a difference because 2147483648 does not fit an int and
    // the minus sign would be applied to a wider type.
    s.ExcelLeftIndent = -2147483647 - 1;
    s.ImageDPI = 2147483647;
    s.OutputFolder = "";
    QTest::newRow("other choices and the number limits") << s;
}

// Loads the form from one record, swaps the global record for another, then saves. A value from
// the first record can reach the result only through the dialog, so a field that is not loaded or
// not saved shows up as a difference.
void TestFormOptions::roundTripKeepsEveryValue()
{
    QFETCH(core::Settings, settings);
    core::AppSettings() = settings;
    TFormOptions form(nullptr);
    form.LoadFromSettings();
    form.show();
    core::AppSettings() = core::DefaultSettings("/elsewhere");
    // Fields without a control keep what the record holds.
    core::Settings expected = settings;
    expected.RibbonForm = true;
    expected.ASkinName = "White";
    // These two follow the folder passed to DefaultSettings. The different folder "/elsewhere"
    // proves that saving did not bring back "/docs" from the record loaded first.
    expected.AddFolderPath = expected.LastOpenDir = "/elsewhere";
    form.SaveToSettings();
    QCOMPARE(core::AppSettings(), expected);
}

void TestFormOptions::hiddenTabsKeepTheirValues()
{
    // Branding switches off three kinds of output and with them their tabs. The flags have to be
    // set before the form is constructed.
    core::AppBranding().ToExcel = false;
    core::AppBranding().ToHTML = false;
    core::AppBranding().ToImage = false;
    const core::Settings values = otherValues();
    core::AppSettings() = values;
    TFormOptions form(nullptr);
    form.LoadFromSettings();
    form.show();
    auto *pages = child<QTabWidget>(&form, "PageControl");
    QStringList shown;
    // count() includes hidden tabs, so positions stay the same whichever tabs are hidden, and
    // visibility has to be asked for tab by tab.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            shown << pages->tabText(i);
    QCOMPARE(shown, (QStringList{"Conversions", "Misc", "Word Options", "TIFF Options"}));
    core::AppSettings() = core::DefaultSettings("/docs");
    // The Excel, HTML and image values must still be written, although their pages could not be
    // seen. Otherwise pressing OK would reset settings the user was never shown.
    form.SaveToSettings();
    core::Settings expected = values;
    expected.RibbonForm = true;
    expected.ASkinName = "White";
    QCOMPARE(core::AppSettings(), expected);
}

void TestFormOptions::listsMatchWithoutRegardToCase_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("lower case") << "png" << "PNG";
    QTest::newRow("mixed case") << "tIfF" << "TIFF";
    // A stored value without a matching item leaves the list with no selection, so saving writes
    // an empty string in its place.
    QTest::newRow("no such item") << "WEBP" << "";
    QTest::newRow("empty") << "" << "";
}

void TestFormOptions::listsMatchWithoutRegardToCase()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    core::AppSettings().ImageFormat = stored;
    // Puts a second list through the same rule: the "png" row stores "lzw" and expects "LZW" back,
    // and the other rows store an unknown name and expect an empty string.
    core::AppSettings().TIFFCompressType = stored == "png" ? "lzw" : "bogus";
    TFormOptions form(nullptr);
    form.LoadFromSettings();
    auto *list = child<QComboBox>(&form, "ComboBoxImageFormat");
    QCOMPARE(list->currentText(), shown);
    // An index below zero tells "nothing selected" apart from an item whose text happens to be
    // empty.
    QCOMPARE(list->currentIndex() < 0, shown.isEmpty());
    form.SaveToSettings();
    // Saving writes the item's spelling, not the stored one: "tIfF" comes back as "TIFF".
    QCOMPARE(core::AppSettings().ImageFormat, shown);
    QCOMPARE(core::AppSettings().TIFFCompressType, QString(stored == "png" ? "LZW" : ""));
}

void TestFormOptions::unknownRenderModeKeepsTheDesignedChoice()
{
    // Render modes are matched with regard to case, unlike the lists. "flowing" is not "Flowing",
    // so no radio button is chosen by it and the designed one stays checked.
    core::AppSettings().WordRenderMode = "flowing";
    core::AppSettings().ExcelRenderMode = "withoutformatting";
    TFormOptions form(nullptr);
    form.LoadFromSettings();
    QVERIFY(!child<QRadioButton>(&form, "RadioButtonFlowing")->isChecked());
    QVERIFY(child<QRadioButton>(&form, "RadioButtonContinuous")->isChecked());
    QVERIFY(child<QRadioButton>(&form, "RadioButtonExcelWithFormatting")->isChecked());
    // Saving then replaces the unknown text with the mode of the checked button, so the stored
    // spelling is lost.
    form.SaveToSettings();
    QCOMPARE(core::AppSettings().WordRenderMode, QString("Continuous"));
    QCOMPARE(core::AppSettings().ExcelRenderMode, QString("WithFormatting"));
}

void TestFormOptions::saveAsChoices_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("openXml");
    QTest::newRow("older formats") << "doc" << false;
    QTest::newRow("Office Open XML") << "docx" << true;
    QTest::newRow("in capitals") << "DOCX" << true;
    QTest::newRow("unknown: the older format") << "rtf" << false;
}

// "Save as" on the Word and Excel tabs: the stored format selects its choice, OK stores the
// choice's own spelling.
void TestFormOptions::saveAsChoices()
{
    QFETCH(QString, stored);
    QFETCH(bool, openXml);
    core::AppSettings().WordFileFormat = stored;
    // Derives the Excel value from the Word one: "docx" gives "xlsx" and "DOCX" gives "xlsX",
    // still a mixed-case test. "rtf" holds no "doc" and stays "rtf", which is unknown to Excel
    // too.
    core::AppSettings().ExcelFileFormat = QString(stored).replace("doc", "xls", Qt::CaseInsensitive);
    TFormOptions form(nullptr);
    QCOMPARE(child<QGroupBox>(&form, "GroupBoxWordSaveAs")->title(), QString("Save &as"));
    QCOMPARE(child<QRadioButton>(&form, "RadioButtonWordDocx")->text(), QString("Word document (.docx)"));
    QCOMPARE(child<QRadioButton>(&form, "RadioButtonWordDoc")->text(), QString("Word 97-2003 document (.doc)"));
    QCOMPARE(child<QGroupBox>(&form, "GroupBoxExcelSaveAs")->title(), QString("Save &as"));
    QCOMPARE(child<QRadioButton>(&form, "RadioButtonExcelXlsx")->text(), QString("Excel workbook (.xlsx)"));
    QCOMPARE(child<QRadioButton>(&form, "RadioButtonExcelXls")->text(), QString("Excel 97-2003 workbook (.xls)"));
    form.LoadFromSettings();
    QCOMPARE(child<QRadioButton>(&form, "RadioButtonWordDocx")->isChecked(), openXml);
    QCOMPARE(child<QRadioButton>(&form, "RadioButtonWordDoc")->isChecked(), !openXml);
    QCOMPARE(child<QRadioButton>(&form, "RadioButtonExcelXlsx")->isChecked(), openXml);
    QCOMPARE(child<QRadioButton>(&form, "RadioButtonExcelXls")->isChecked(), !openXml);
    form.SaveToSettings();
    QCOMPARE(core::AppSettings().WordFileFormat, QString(openXml ? "docx" : "doc"));
    QCOMPARE(core::AppSettings().ExcelFileFormat, QString(openXml ? "xlsx" : "xls"));
}

void TestFormOptions::enablingFollowsTheControls()
{
    TFormOptions form(nullptr);
    form.LoadFromSettings();
    // Showing the form matters here, because the first enabled states are set when it is shown.
    form.show();
    const auto enabled = [&](const char *name) { return child<QWidget>(&form, name)->isEnabled(); };
    // Defaults, as FormShow sets them.
    QVERIFY(!enabled("EditOutputDir") && !enabled("btnChangeOutputDir"));
    QVERIFY(!enabled("LabelWordfrompage") && !enabled("EditWordtopage"));
    QVERIFY(!enabled("EditExcelFrompage") && !enabled("EditHTMLToPage"));
    QVERIFY(!enabled("LabelSpacing") && !enabled("EditExcelSpacing"));
    QVERIFY(enabled("RadioButtonHTMLIncludeImage") && enabled("EditHTMLQuality"));
    QVERIFY(!enabled("EditTitleCustom"));
    QVERIFY(!enabled("LabelResizeto") && !enabled("EditResizeto"));

    child<QRadioButton>(&form, "RadioButtonSelectdirectory")->click();
    child<QRadioButton>(&form, "RadioButtonWordCustomRange")->click();
    child<QRadioButton>(&form, "RadioButtonExcelCustomRange")->click();
    child<QCheckBox>(&form, "CheckBoxExcelPutAllPages")->click();
    child<QRadioButton>(&form, "RadioButtonHTMLCustomRange")->click();
    // This box starts checked, so the click clears it: the image controls become disabled while
    // the other clicks enable theirs.
    child<QCheckBox>(&form, "CheckBoxHTMLPreserveImages")->click();
    child<QRadioButton>(&form, "RadioButtonTitleCustom")->click();
    // The index is set from code, so the enabling has to follow any change of the index, not only
    // a choice made by the user.
    child<QComboBox>(&form, "ComboBoxResizingMode")->setCurrentIndex(2);
    QVERIFY(!child<QRadioButton>(&form, "RadioButtonTitleUseFileName")->isChecked());
    // Disabled along with its group, the button keeps its check, so the earlier choice is there
    // when images are preserved again.
    QVERIFY(child<QRadioButton>(&form, "RadioButtonSaveimages")->isChecked());
    QVERIFY(enabled("EditOutputDir") && enabled("btnChangeOutputDir"));
    QVERIFY(enabled("LabelWordfrompage") && enabled("EditWordtopage"));
    QVERIFY(enabled("EditExcelFrompage") && enabled("EditHTMLToPage"));
    QVERIFY(enabled("LabelSpacing") && enabled("EditExcelSpacing"));
    QVERIFY(!enabled("RadioButtonHTMLIncludeImage") && !enabled("RadioButtonSaveimages"));
    QVERIFY(!enabled("LabelQuality") && !enabled("EditHTMLQuality"));
    QVERIFY(enabled("EditTitleCustom"));
    QVERIFY(enabled("LabelResizeto") && enabled("EditResizeto"));
    child<QComboBox>(&form, "ComboBoxResizingMode")->setCurrentIndex(-1);
    QVERIFY(enabled("EditResizeto"));   // no item selected is not "(None)"
}

void TestFormOptions::keepFolderStructureFollowsTheOutputChoice_data()
{
    QTest::addColumn<bool>("sameAsInput");
    QTest::addColumn<QString>("change");   // "click <button>", "key <button>" (arrow key in it), "code"
    QTest::addColumn<bool>("enabled");

    QTest::newRow("beside the input") << true << "" << false;
    QTest::newRow("output folder") << false << "" << true;
    QTest::newRow("output folder clicked") << true << "click RadioButtonSelectdirectory" << true;
    QTest::newRow("beside the input clicked") << false << "click RadioButtonOriginaldirectory" << false;
    QTest::newRow("output folder by arrow key") << true << "key RadioButtonOriginaldirectory" << true;
    QTest::newRow("beside the input by arrow key") << false << "key RadioButtonSelectdirectory" << false;
    // Nobody clicks in this row, so a handler tied only to the clicked signal would miss the
    // change.
    QTest::newRow("set from code") << false << "code" << false;
}

void TestFormOptions::keepFolderStructureFollowsTheOutputChoice()
{
    QFETCH(bool, sameAsInput);
    QFETCH(QString, change);
    QFETCH(bool, enabled);

    core::AppSettings().OutputSameAsInput = sameAsInput;
    core::AppSettings().KeepFolderStructure = true;
    TFormOptions form(nullptr);
    form.LoadFromSettings();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *box = child<QCheckBox>(&form, "CheckBoxKeepFolderStructure");
    QCOMPARE(box->text(), QString("Keep the folder structure under the output folder"));
    QVERIFY(box->isChecked());

    // Everything after the first space: "key RadioButtonOriginaldirectory" gives the button's
    // name, while "" and "code" give an empty string that is not used.
    const QString button = change.section(u' ', 1);
    if (change.startsWith(u"click")) {
        child<QRadioButton>(&form, qPrintable(button))->click();
    } else if (change.startsWith(u"key")) {
        auto *from = child<QRadioButton>(&form, qPrintable(button));
        from->setFocus();
        // An arrow key in a radio group moves the focus and checks the button it lands on: Down
        // goes from the input folder choice to the output folder, Up goes back.
        QTest::keyClick(from, button.contains(u"Original") ? Qt::Key_Down : Qt::Key_Up);
    } else if (change == u"code") {
        // setChecked emits toggled but not clicked.
        child<QRadioButton>(&form, "RadioButtonOriginaldirectory")->setChecked(true);
    }
    QCOMPARE(child<QRadioButton>(&form, "RadioButtonSelectdirectory")->isChecked(), enabled);
    QCOMPARE(box->isEnabled(), enabled);
    // Greyed out, the tick stays for when the output goes to a folder again.
    QVERIFY(box->isChecked());
    // The disabled box is still saved as ticked, so switching to the input folder does not clear
    // the setting.
    form.SaveToSettings();
    QVERIFY(core::AppSettings().KeepFolderStructure);
}

// Only languages with installed data are offered; the ticked ones are stored in list order, a
// stored language no longer installed is dropped, and the list follows the check box.
void TestFormOptions::recognitionOffersTheInstalledLanguages()
{
    QTemporaryDir data;
    // Empty files are enough, since the list is built from their names. Three files give only two
    // entries below, because "osd" is not offered as a language.
    for (const char *name : {"deu.traineddata", "eng.traineddata", "osd.traineddata"}) {
        QFile f(data.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Set before the form is constructed and kept until it is on screen, then removed so that
    // later tests in this process do not see the folder.
    qputenv("TESSDATA_PREFIX", data.path().toLocal8Bit());
    core::AppSettings().RecognizeText = true;
    // "fra" has no data file here, so it gets no list entry and is missing from the saved value.
    core::AppSettings().RecognitionLanguages = QStringLiteral("eng+fra");
    TFormOptions form(nullptr);
    form.LoadFromSettings();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    qunsetenv("TESSDATA_PREFIX");

    auto *box = child<QCheckBox>(&form, "CheckBoxRecognizeText");
    QCOMPARE(box->text(), QString("Recognize text in scanned pages"));
    QVERIFY(box->isChecked());
    auto *list = child<QListWidget>(&form, "ListRecognitionLanguages");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QString("German (deu)"));
    QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(list->item(1)->text(), QString("English (eng)"));
    QCOMPARE(list->item(1)->checkState(), Qt::Checked);
    QVERIFY(list->isEnabled());

    // Ticked just before recognition is switched off, to show that the language choice is saved
    // even while the list is disabled.
    list->item(0)->setCheckState(Qt::Checked);
    box->click();
    QVERIFY(!list->isEnabled());
    QVERIFY(!child<QLabel>(&form, "LabelRecognitionLanguages")->isEnabled());
    form.SaveToSettings();
    QVERIFY(!core::AppSettings().RecognizeText);
    QCOMPARE(core::AppSettings().RecognitionLanguages, QString("deu+eng"));
}

void TestFormOptions::keyFilterTakesOnlyDigitsAndEditingKeys_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // The boxes already hold their default and typing appends to it: "0" and "42" make "042", and
    // "120" with " +9" makes "1209", as blank and plus are dropped.
    QTest::newRow("digits") << "EditExcelLeftIndent" << "42" << "042";
    QTest::newRow("letter and minus") << "EditExcelTopIndent" << "a-7" << "07";
    QTest::newRow("blank and plus") << "EditTIFFDPI" << " +9" << "1209";
    // The filter judges single characters, not length or range; a number too large is caught only
    // on saving.
    QTest::newRow("many digits") << "EditDPI" << "99999999999" << "12099999999999";
}

void TestFormOptions::keyFilterTakesOnlyDigitsAndEditingKeys()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    TFormOptions form(nullptr);
    form.LoadFromSettings();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *edit = child<QLineEdit>(&form, box.toLatin1().constData());
    // Puts the cursor behind the text and drops any selection, which the first key would otherwise
    // replace.
    edit->end(false);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), result);
    QTest::keyClick(edit, Qt::Key_Backspace);
    result.chop(1);
    QCOMPARE(edit->text(), result);
    // Delete is an editing key, though X11 hands it over with the text "\x7f".
    edit->home(false);
    // Built by hand so that the event carries exactly this text. With "042", Backspace leaves "04"
    // and Delete at the start leaves "4".
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    QApplication::sendEvent(edit, &del);
    QCOMPARE(edit->text(), result.mid(1));
}

void TestFormOptions::invalidNumberKeepsTheDialogOpenAndAssignsNothing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    // The position in the full tab list, where 2 is Word, 3 is Excel and 6 is TIFF. The enabler is
    // the button that makes the box editable; the TIFF box needs none.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("enabler");
    QTest::newRow("empty from page") << "EditWordfrompage" << "" << 2 << "RadioButtonWordCustomRange";
    // One more than the largest 32-bit int, 2147483647.
    QTest::newRow("outside 32 bits") << "EditExcelSpacing" << "2147483648" << 3 << "CheckBoxExcelPutAllPages";
    QTest::newRow("pasted letters") << "EditTIFFDPI" << "12a" << 6 << "";
}

void TestFormOptions::invalidNumberKeepsTheDialogOpenAndAssignsNothing()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(int, tab);
    QFETCH(QString, enabler);
    const core::Settings before = core::AppSettings();
    TFormOptions form(nullptr);
    form.LoadFromSettings();
    form.show();
    // Two valid changes come first. If saving assigned fields before it had checked every number,
    // they would show up in the comparison with the earlier record.
    child<QRadioButton>(&form, "RadioButtonSelectdirectory")->click();
    child<QCheckBox>(&form, "CheckBoxPromptRemove")->click();
    if (!enabler.isEmpty())
        child<QAbstractButton>(&form, enabler.toLatin1().constData())->click();
    auto *edit = child<QLineEdit>(&form, box.toLatin1().constData());
    // setText goes past the key filter, as pasted text does.
    edit->setText(text);

    QString shownText, shownTitle;
    whenModal([&](QWidget *w) {
        if (auto *m = qobject_cast<QMessageBox *>(w)) {
            shownText = m->text();
            shownTitle = m->windowTitle();
        }
        // Queued, so the window closes from its own event loop after this answer has returned.
        QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
    });
    // Returns only once the message box has been closed, so the captured texts are filled in by
    // the next line.
    child<QPushButton>(&form, "btnOK")->click();
    QCOMPARE(shownText, QString("'%1' is not a valid integer value.").arg(text));
    QCOMPARE(shownTitle, QString("Options Test"));
    QVERIFY(form.isVisible());
    QCOMPARE(form.result(), 0);
    QCOMPARE(child<QTabWidget>(&form, "PageControl")->currentIndex(), tab);
    QCOMPARE(form.focusWidget(), edit);
    QCOMPARE(core::AppSettings(), before);
    // Called directly, saving reports the bad number by throwing, and again leaves the record
    // untouched.
    QVERIFY_THROWS_EXCEPTION(core::Error, form.SaveToSettings());
    QCOMPARE(core::AppSettings(), before);

    edit->setText("0x10");   // prefixed hexadecimal reads like the settings file
    child<QPushButton>(&form, "btnOK")->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestFormOptions::changeStoresTheFolderAtOnce()
{
    QTemporaryDir start, chosen;
    core::AppSettings().OutputFolder = start.path();
    core::AppSettings().OutputSameAsInput = true;
    TFormOptions form(nullptr);
    form.LoadFromSettings();
    form.show();
    // The box and the stored folder now differ, so the check on startedAt shows that the picker
    // starts from the stored one.
    child<QLineEdit>(&form, "EditOutputDir")->setText("/not/where/the/picker/starts");
    // Enables the Change button, and leaves an unsaved choice that Cancel has to discard.
    child<QRadioButton>(&form, "RadioButtonSelectdirectory")->click();

    QString startedAt, title;
    whenModal([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        // A failure here returns from the lambda only, not from the test.
        QVERIFY(dialog);
        startedAt = dialog->directory().absolutePath();
        title = dialog->windowTitle();
        // The directory alone: a typed path would race the dialog's own folder listing.
        dialog->setDirectory(chosen.path());
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    child<QPushButton>(&form, "btnChangeOutputDir")->click();
    QCOMPARE(startedAt, start.path());
    QCOMPARE(title, QString("Please select a folder"));
    // The chosen folder gets a trailing slash, both in the box and in the record.
    QCOMPARE(child<QLineEdit>(&form, "EditOutputDir")->text(), chosen.path() + '/');
    QCOMPARE(core::AppSettings().OutputFolder, chosen.path() + '/');

    form.reject();   // Cancel keeps the folder, but nothing else
    QCOMPARE(core::AppSettings().OutputFolder, chosen.path() + '/');
    QVERIFY(core::AppSettings().OutputSameAsInput);

    // A cancelled picker changes nothing.
    form.show();
    whenModal([](QWidget *w) { QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection); });
    child<QPushButton>(&form, "btnChangeOutputDir")->click();
    QCOMPARE(core::AppSettings().OutputFolder, chosen.path() + '/');
}

// Supplies main() with a QApplication, which must exist before any widget is created.
QTEST_MAIN(TestFormOptions)
#include "tst_formoptions.moc"
