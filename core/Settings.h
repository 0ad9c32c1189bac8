#pragma once
#include <QString>

namespace core {

class IniFile;

// The per-user settings, named like their keys, in file order, with their defaults.
struct Settings {
    bool OutputSameAsInput = true;
    QString OutputFolder;                 // documents folder
    bool OverwriteFile = false;
    bool PromptRemove = false;
    bool PromptOpenOuput = true;
    bool PlayASoundWhenFinished = true;
    bool WordAllPages = true;
    qint32 WordFromPage = 1;
    qint32 WordToPage = 1;
    QString WordRenderMode = QStringLiteral("Continuous");
    bool ExcelAllPages = true;
    qint32 ExcelFromPage = 1;
    qint32 ExcelToPage = 1;
    qint32 ExcelLeftIndent = 0;
    qint32 ExcelTopIndent = 0;
    QString ExcelRenderMode = QStringLiteral("WithFormatting");
    bool ExcelPutAllToSign = false;
    qint32 ExcelSpacing = 1;
    bool HTMLAllPages = true;
    qint32 HTMLFromPage = 1;
    qint32 HTMLToPage = 1;
    bool HTMLPreserveImages = true;
    bool HTMLIncludeImage = false;
    qint32 HTMLQuality = 100;
    bool HTMLTitleUseFileName = true;
    QString HTMLTitleCustom = QStringLiteral("Untitled document");
    QString ImageFormat = QStringLiteral("JPG");
    qint32 ImageDPI = 120;
    QString ImageColorDepth = QStringLiteral("Colored 24-bit, Truecolor");
    QString ImageResizingMode = QStringLiteral("(None)");
    qint32 ImageResizeTo = 800;
    qint32 TIFFDPI = 120;
    QString TIFFColorDepth = QStringLiteral("Colored 24-bit, Truecolor");
    QString TIFFCompressType = QStringLiteral("(None)");
    bool RibbonForm = true;
    bool ApplicationButton = true;
    bool TouchMode = false;
    bool Visible = true;
    QString ASkinName = QStringLiteral("White");
    bool RadialMenu = true;
    QString AddFolderPath;                // documents folder
    QString LastOpenDir;                  // documents folder
    // Written after the 42 keys above, so that files and readers that know only those keep
    // working.
    bool KeepFolderStructure = false;     // output of a folder's files mirrors its subfolders

    bool operator==(const Settings &) const = default;
};

// Defaults, with the three documents-folder fields set to the given folder.
Settings DefaultSettings(const QString &documentsFolder);

// "AppData": the user's config folder; "Personal": the documents folder; the home folder
// when the platform names none or it is empty.
QString GetShellFolder(const QString &name);

// The data folder: AppData + title + separator, or the AppData folder itself when that does not
// exist. SetUp creates it one level deep first; Find never creates anything (for readers that
// must leave no trace). Always ends with the separator.
enum class DataFolderUse { SetUp, Find };
QString DataFolderFor(const QString &applicationTitle, DataFolderUse use);

// Data folder set-up at start-up: DataFolderFor with SetUp.
QString SetUpDataFolder(const QString &applicationTitle);

// The settings file's full path: the data folder with a trailing separator, then
// SettingsFileName. Every reader and writer of the file takes it from here.
QString SettingsFilePath(const QString &dataFolder, const QString &applicationTitle);

// Title without blanks, "/" and "\", ASCII letters lowered, then "System.dat".
QString SettingsFileName(const QString &applicationTitle);

// Reads the keys of "System" (a missing or bad key keeps the field). When the file does
// not exist, writes it with the current values and returns false.
bool LoadSettings(Settings &settings, const QString &filePath);

// Writes the keys into "System", in order, keeping the rest of the file; throws Error.
void SaveSettings(const Settings &settings, const QString &filePath);

// The same on an open file, without saving (for combining with the placement).
void ReadSettings(Settings &settings, const IniFile &file);
void WriteSettings(const Settings &settings, IniFile &file);

} // namespace core
