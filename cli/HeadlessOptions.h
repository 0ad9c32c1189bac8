#pragma once
#include <QString>
#include <QStringList>

#include <optional>

// What `pdfbatch --convert ...` was asked to do. Parsing never touches the disk.
struct HeadlessOptions {
    enum class Action { Convert, Help, Version };
    Action action = Action::Convert;
    QString convertMode;    // "WORD", "EXCEL", "HTML", "IMAGE" or "MultipageTIFF"
    QString fileFormat;     // "docx", "doc", "xlsx" or "xls" when named instead of word or excel
    QString outputFolder;   // empty: as the settings say
    int jobs = 0;           // 0: the mode's default
    QString settingsFile;   // empty: the user's settings file
    bool quiet = false;
    QString passwordFile;   // passwords to try on files that need one; empty: none
    std::optional<bool> recognizeText; // --ocr or --no-ocr; none: as the settings say
    QString recognitionLanguages;      // --ocr's languages ("deu+eng")
    QStringList paths;
};

// Bad usage: the message says what is wrong; the caller adds the usage text.
struct HeadlessUsageError {
    QString message;
};

// True when the arguments (program name excluded) ask for the command rather than the window.
bool IsHeadlessCommand(const QStringList &arguments);

// Throws HeadlessUsageError.
HeadlessOptions ParseHeadlessOptions(const QStringList &arguments);

QString HeadlessUsageText();
