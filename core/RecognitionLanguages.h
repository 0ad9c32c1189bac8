#pragma once
#include <QLocale>
#include <QString>
#include <QStringList>

namespace core {

// Folder of the installed recognition language data: TESSDATA_PREFIX when set, else where
// Debian's Tesseract packages put it.
QString RecognitionDataFolder();

// Tesseract names of the installed languages ("deu", "eng", "chi_sim"), sorted; the
// orientation data ("osd") is not a language.
QStringList InstalledRecognitionLanguages(const QString &dataFolder);

// The Tesseract name of a locale's language ("de_AT" -> "deu", "zh_TW" -> "chi_tra"), or
// empty when it has none.
QString RecognitionLanguageOf(const QLocale &locale);

// Default of RecognitionLanguages: the locale's language when installed, then English, joined
// by '+' ("deu+eng"; "eng" alone for English).
QString DefaultRecognitionLanguages(const QLocale &locale, const QStringList &installed);

} // namespace core
