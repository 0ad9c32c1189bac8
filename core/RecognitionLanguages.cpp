/*
 * Lists the recognition languages installed on the machine and picks the default ones for a
 * locale. The installed names come from the data files' names; the default takes that list from
 * its caller and does not read the folder itself.
 */
#include "RecognitionLanguages.h"

#include <QDir>

namespace core {

QString RecognitionDataFolder()
{
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return prefix;
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

QStringList InstalledRecognitionLanguages(const QString &dataFolder)
{
    QStringList names;
    const QStringList files = QDir(dataFolder).entryList({QStringLiteral("*.traineddata")}, QDir::Files);
    for (const QString &file : files) {
        // "deu.traineddata" becomes "deu".
        const QString name = file.chopped(int(qstrlen(".traineddata")));
        if (name != u"osd")
            names << name;
    }
    names.sort();
    return names;
}

QString RecognitionLanguageOf(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::C:
    case QLocale::AnyLanguage:
        return {};
    // The script decides; the territory counts only when the locale names no script, and whatever
    // is not found to be traditional is taken as simplified.
    case QLocale::Chinese:
        // Tesseract names the two scripts, not the language.
        return locale.script() == QLocale::TraditionalChineseScript
                       || (locale.script() == QLocale::AnyScript
                           && (locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong))
                   ? QStringLiteral("chi_tra")
                   : QStringLiteral("chi_sim");
    default:
        // Tesseract's names are the three-letter terminological codes.
        return QLocale::languageToCode(locale.language(), QLocale::ISO639Part2T);
    }
}

QString DefaultRecognitionLanguages(const QLocale &locale, const QStringList &installed)
{
    QStringList languages;
    const QString own = RecognitionLanguageOf(locale);
    // English is left out here because it is appended below in any case, installed or not;
    // otherwise the result could be "eng+eng".
    if (!own.isEmpty() && own != u"eng" && installed.contains(own))
        languages << own;
    languages << QStringLiteral("eng");
    return languages.join(u'+');
}

} // namespace core
