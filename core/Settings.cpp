/*
 * Moves the settings between a struct and an INI file, and works out the folder and name of that
 * file. Tables pairing key names with member pointers drive both directions, so a setting listed
 * there is read and written alike. Loading changes just the members the file has usable values
 * for, so the struct must hold its defaults beforehand. When there is no file yet, loading creates
 * one from the struct as it stands.
 */
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <variant>

#include "IniFile.h"
#include "PathUtils.h"

namespace core {

namespace {

const QString kSection = QStringLiteral("System");

// The type of the member pointer selects how the value is stored: as a bool, an integer or a text.
// A new setting needs one table line and no further code here, as long as it has one of these
// three types.
struct Field {
    const char *key;
    std::variant<bool Settings::*, qint32 Settings::*, QString Settings::*> member;
};

// File order; the keys are the field names, "PromptOpenOuput" included as it is spelt.
const Field kFields[] = {
    {"OutputSameAsInput", &Settings::OutputSameAsInput},
    {"OutputFolder", &Settings::OutputFolder},
    {"OverwriteFile", &Settings::OverwriteFile},
    {"PromptRemove", &Settings::PromptRemove},
    {"PromptOpenOuput", &Settings::PromptOpenOuput},
    {"PlayASoundWhenFinished", &Settings::PlayASoundWhenFinished},
    {"WordAllPages", &Settings::WordAllPages},
    {"WordFromPage", &Settings::WordFromPage},
    {"WordToPage", &Settings::WordToPage},
    {"WordRenderMode", &Settings::WordRenderMode},
    {"ExcelAllPages", &Settings::ExcelAllPages},
    {"ExcelFromPage", &Settings::ExcelFromPage},
    {"ExcelToPage", &Settings::ExcelToPage},
    {"ExcelLeftIndent", &Settings::ExcelLeftIndent},
    {"ExcelTopIndent", &Settings::ExcelTopIndent},
    {"ExcelRenderMode", &Settings::ExcelRenderMode},
    {"ExcelPutAllToSign", &Settings::ExcelPutAllToSign},
    {"ExcelSpacing", &Settings::ExcelSpacing},
    {"HTMLAllPages", &Settings::HTMLAllPages},
    {"HTMLFromPage", &Settings::HTMLFromPage},
    {"HTMLToPage", &Settings::HTMLToPage},
    {"HTMLPreserveImages", &Settings::HTMLPreserveImages},
    {"HTMLIncludeImage", &Settings::HTMLIncludeImage},
    {"HTMLQuality", &Settings::HTMLQuality},
    {"HTMLTitleUseFileName", &Settings::HTMLTitleUseFileName},
    {"HTMLTitleCustom", &Settings::HTMLTitleCustom},
    {"ImageFormat", &Settings::ImageFormat},
    {"ImageDPI", &Settings::ImageDPI},
    {"ImageColorDepth", &Settings::ImageColorDepth},
    {"ImageResizingMode", &Settings::ImageResizingMode},
    {"ImageResizeTo", &Settings::ImageResizeTo},
    {"TIFFDPI", &Settings::TIFFDPI},
    {"TIFFColorDepth", &Settings::TIFFColorDepth},
    {"TIFFCompressType", &Settings::TIFFCompressType},
    {"RibbonForm", &Settings::RibbonForm},
    {"ApplicationButton", &Settings::ApplicationButton},
    {"TouchMode", &Settings::TouchMode},
    {"Visible", &Settings::Visible},
    {"ASkinName", &Settings::ASkinName},
    {"RadialMenu", &Settings::RadialMenu},
    {"AddFolderPath", &Settings::AddFolderPath},
    {"LastOpenDir", &Settings::LastOpenDir},
};
// Stops the build when a line is added to or lost from the first table.
static_assert(std::size(kFields) == 42);

// Keys added later go after the 42, so a file written without them changes by one line each.
const Field kLaterFields[] = {
    {"KeepFolderStructure", &Settings::KeepFolderStructure},
};

// The order of the visits matters when writing: keys the file lacks are appended to their section
// in this order.
template <class Visit> void ForEachField(Visit visit)
{
    for (const Field &f : kFields)
        visit(f);
    for (const Field &f : kLaterFields)
        visit(f);
}

// Joins several lambdas into one callable, so that std::visit picks the one whose parameter fits
// the member pointer. The using declaration brings their call operators together as overloads of
// one name.
template <class... Ts> struct Overload : Ts... { using Ts::operator()...; };
// Lets the template arguments be deduced from the lambdas, whose types have no name to write.
template <class... Ts> Overload(Ts...) -> Overload<Ts...>;

} // namespace

// Sets just the three folders; the other members keep what the struct starts with.
Settings DefaultSettings(const QString &documentsFolder)
{
    Settings s;
    s.OutputFolder = documentsFolder;
    s.AddFolderPath = documentsFolder;
    s.LastOpenDir = documentsFolder;
    return s;
}

// Knows two names, "AppData" and "Personal". Another name, or a location that comes back empty,
// gives the home folder.
QString GetShellFolder(const QString &name)
{
    QString folder;
    if (name == u"AppData")
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    else if (name == u"Personal") {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The desktop names a documents folder even on accounts that have none.
        if (!QFileInfo(folder).isDir())
            folder.clear();
    }
    if (folder.isEmpty())
        folder = QDir::homePath();
    folder = QDir::toNativeSeparators(folder);
    // As the shell gives them: no trailing separator except on a root.
    while (folder.size() > 1 && folder.back() == PathSeparator())
        folder.chop(1);
    return folder;
}

QString DataFolderFor(const QString &applicationTitle, DataFolderUse use)
{
    const QString appData = AddTrailingBackslash(GetShellFolder(QStringLiteral("AppData")));
    const QString folder = AddTrailingBackslash(appData + applicationTitle);
    // Creating is limited to SetUp; otherwise the disk is only looked at. The parent has to be
    // made first because mkdir creates a single level and fails without it.
    if (use == DataFolderUse::SetUp) {
        // The config folder may not exist yet on a fresh account; the shell's always does.
        QDir().mkpath(appData);
        // One level only: a title holding a separator names a missing parent and falls back.
        if (!QFileInfo(folder).isDir())
            QDir().mkdir(folder);
    }
    // Looked up again after the attempt to create it, so a failed mkdir leads to the parent folder
    // instead of a path that does not exist.
    return QFileInfo(folder).isDir() ? folder : appData;
}

QString SetUpDataFolder(const QString &applicationTitle)
{
    return DataFolderFor(applicationTitle, DataFolderUse::SetUp);
}

QString SettingsFilePath(const QString &dataFolder, const QString &applicationTitle)
{
    return AddTrailingBackslash(dataFolder) + SettingsFileName(applicationTitle);
}

// "Pdf Tool" gives "pdftoolSystem.dat". Separators are dropped so that the title cannot point into
// another folder, and the suffix, added after the lowering, keeps its capital.
QString SettingsFileName(const QString &applicationTitle)
{
    QString name = applicationTitle;
    name.remove(u' ').remove(u'/').remove(u'\\');
    for (QChar &c : name) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return name + QStringLiteral("System.dat");
}

void ReadSettings(Settings &settings, const IniFile &file)
{
    // Each member's current value is passed in as the fallback and the result is assigned back, so
    // a missing key leaves the member unchanged.
    ForEachField([&](const Field &f) {
        const QString key = QString::fromLatin1(f.key);
        std::visit(Overload{
                       [&](bool Settings::*m) {
                           settings.*m = file.readBool(kSection, key, settings.*m);
                       },
                       [&](qint32 Settings::*m) {
                           settings.*m = file.readInteger(kSection, key, settings.*m);
                       },
                       [&](QString Settings::*m) {
                           settings.*m = file.readString(kSection, key, settings.*m);
                       },
                   },
                   f.member);
    });
}

// Changes the file object in memory only; nothing reaches the disk until its save() is called.
void WriteSettings(const Settings &settings, IniFile &file)
{
    ForEachField([&](const Field &f) {
        const QString key = QString::fromLatin1(f.key);
        std::visit(Overload{
                       [&](bool Settings::*m) { file.writeBool(kSection, key, settings.*m); },
                       [&](qint32 Settings::*m) { file.writeInteger(kSection, key, settings.*m); },
                       [&](QString Settings::*m) { file.writeString(kSection, key, settings.*m); },
                   },
                   f.member);
    });
}

// True means the settings were read from the file. False means there was none: the settings are
// unchanged and have just been written as a new file. An error thrown by that write passes to the
// caller.
bool LoadSettings(Settings &settings, const QString &filePath)
{
    const IniFile file(filePath);
    if (!file.exists()) {
        SaveSettings(settings, filePath);
        return false;
    }
    ReadSettings(settings, file);
    return true;
}

void SaveSettings(const Settings &settings, const QString &filePath)
{
    // Loads the present file before writing, which is what keeps its comments and the keys that
    // are in neither table. Starting from empty content would lose them.
    IniFile file(filePath);
    WriteSettings(settings, file);
    file.save();
}

} // namespace core
