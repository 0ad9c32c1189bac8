/*
 * Decides whether the arguments ask for the command or the window, and turns them into one
 * HeadlessOptions value. IsHeadlessCommand looks at the option names alone. ParseHeadlessOptions
 * walks the list once from left to right: it handles --convert, --help and --version itself and
 * passes other options to a table of rules, whose functions check the value and write it into the
 * result. A bad value or unknown option throws HeadlessUsageError on the spot, so the first
 * mistake is the one reported. What depends on the whole line, a missing mode or missing paths, is
 * checked after the walk.
 */
#include "cli/HeadlessOptions.h"

#include "core/ConvertModes.h"

#include <QRegularExpression>

namespace {

// One option of the command: its names, whether it takes a value, and what it sets.
struct OptionRule {
    const char *name;        // "--jobs"
    const char *shortName;   // "-j", or null
    bool takesValue;
    void (*apply)(HeadlessOptions &o, const QString &value);
};

int JobsValue(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // Text that is empty, not a number or too large for an int leaves ok false. 0 is refused too,
    // because in HeadlessOptions::jobs it stands for "not given".
    if (!ok || n < 1 || n > 256)
        throw HeadlessUsageError{QStringLiteral("--jobs takes a whole number from 1 to 256, not \"%1\"").arg(text)};
    return n;
}

// New options go here; --convert, --help and --version are handled by the parser itself.
const OptionRule kOptions[] = {
    {"--output", nullptr, true,
     [](HeadlessOptions &o, const QString &v) {
         // "--output=" gets here with an empty value. Storing it would look the same as not giving
         // the option, since an empty folder means "as the settings say".
         if (v.isEmpty())
             throw HeadlessUsageError{QStringLiteral("--output needs a folder")};
         o.outputFolder = v;
     }},
    {"--settings", nullptr, true,
     [](HeadlessOptions &o, const QString &v) {
         if (v.isEmpty())
             throw HeadlessUsageError{QStringLiteral("--settings needs a file")};
         o.settingsFile = v;
     }},
    {"--jobs", "-j", true, [](HeadlessOptions &o, const QString &v) { o.jobs = JobsValue(v); }},
    {"--quiet", "-q", false, [](HeadlessOptions &o, const QString &) { o.quiet = true; }},
    {"--password-file", nullptr, true,
     [](HeadlessOptions &o, const QString &v) {
         if (v.isEmpty())
             throw HeadlessUsageError{QStringLiteral("--password-file needs a file")};
         o.passwordFile = v;
     }},
    {"--ocr", nullptr, true,
     [](HeadlessOptions &o, const QString &v) {
         // Tesseract's names ("eng", "chi_sim") joined by '+': nothing else reaches the converter.
         static const QRegularExpression languages(QStringLiteral("^[a-z][a-z_]*(\\+[a-z][a-z_]*)*$"));
         // "eng", "chi_sim" and "deu+eng" match; "Eng", "deu+" and an empty value do not.
         if (!languages.match(v).hasMatch())
             throw HeadlessUsageError{
                 QStringLiteral("--ocr needs languages such as eng or deu+eng, not \"%1\"").arg(v)};
         // An unset optional equals neither true nor false, so this holds only after --no-ocr. A
         // repeated --ocr passes, and its last languages win.
         if (o.recognizeText == false)
             throw HeadlessUsageError{QStringLiteral("--ocr and --no-ocr are both given")};
         o.recognizeText = true;
         o.recognitionLanguages = v;
     }},
    {"--no-ocr", nullptr, false,
     [](HeadlessOptions &o, const QString &) {
         // The mirror of the test in --ocr: whichever of the two comes second finds the other's
         // value, so their order does not matter.
         if (o.recognizeText == true)
             throw HeadlessUsageError{QStringLiteral("--ocr and --no-ocr are both given")};
         o.recognizeText = false;
     }},
    // Anything on the command line is seen by every user of the machine.
    {"--password", nullptr, true,
     [](HeadlessOptions &, const QString &) {
         // The rule exists to give this answer instead of "unknown option". The message leaves out
         // the value that was typed.
         throw HeadlessUsageError{QStringLiteral(
             "a password is never taken on the command line: use --password-file FILE, or type it when asked")};
     }},
};

bool IsOption(const QString &arg, const char *name)
{
    // Matches "--jobs" and "--jobs=4" but not "--jobsx". Requiring the '=' also keeps
    // "--password-file" from being taken for "--password".
    return arg == QLatin1String(name) || arg.startsWith(QLatin1String(name) + u'=');
}

const OptionRule *FindRule(const QString &arg)
{
    for (const OptionRule &rule : kOptions) {
        // A short name must be the whole argument: "-j 4" finds the rule, while "-j4" and "-j=4"
        // do not and end as unknown options.
        if (IsOption(arg, rule.name) || (rule.shortName && arg == QLatin1String(rule.shortName)))
            return &rule;
    }
    return nullptr;
}

} // namespace

bool IsHeadlessCommand(const QStringList &arguments)
{
    // The window takes no arguments of its own, only Qt's window options (-platform, --style, ...);
    // every other option means the command, so a mistyped one gets the usage text, not a window.
    static const char *const windowOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                                "style", "stylesheet", "geometry", "qwindowgeometry",
                                                "qwindowtitle", "qwindowicon", "reverse", "session", "display"};
    for (const QString &a : arguments) {
        // Other arguments with a single dash do not decide for the command, as Qt's own options
        // may be written that way.
        if (a == u"-h" || a == u"-q" || a == u"-j")
            return true;
        if (!a.startsWith(QLatin1String("--")) || a == u"--")
            continue;
        // "--style=fusion" is compared as "style", so a window option is recognized with or
        // without an attached value.
        const QString name = a.mid(2).section(u'=', 0, 0);
        bool window = false;
        for (const char *w : windowOptions)
            window = window || name == QLatin1String(w);
        if (!window)
            return true;
    }
    // Arguments that are just paths or window options end here and open the window.
    return false;
}

HeadlessOptions ParseHeadlessOptions(const QStringList &arguments)
{
    HeadlessOptions o;
    bool haveMode = false;
    bool help = false;
    bool version = false;
    bool onlyPaths = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // A lone "-" counts as a path, and after "--" so does everything else, even "--quiet".
        if (onlyPaths || !a.startsWith(u'-') || a == u"-") {
            if (a.isEmpty())
                throw HeadlessUsageError{QStringLiteral("an empty path was given")};
            o.paths << a;
            continue;
        }
        if (a == u"--") {
            onlyPaths = true;
            continue;
        }
        // "--name value" or "--name=value"
        auto value = [&](const char *name) {
            // The first '=' splits, so a value may contain more of them: "--output=a=b" gives
            // "a=b".
            const qsizetype eq = a.indexOf(u'=');
            if (eq >= 0)
                return a.mid(eq + 1);
            if (i + 1 >= arguments.size())
                throw HeadlessUsageError{QStringLiteral("%1 needs a value").arg(QLatin1String(name))};
            // Moves the loop's own index so that the value is not read again as a path or option.
            // The next argument is taken whatever it looks like: "--output --quiet" names a folder
            // "--quiet".
            return arguments[++i];
        };
        if (a == u"--help" || a == u"-h") {
            // Only noted here: the walk goes on, so a wrong option later on the line is still
            // reported instead of the help.
            help = true;
        } else if (a == u"--version") {
            version = true;
        } else if (IsOption(a, "--convert")) {
            const QString word = value("--convert");
            if (haveMode)
                throw HeadlessUsageError{QStringLiteral("--convert is given twice")};
            // A file format named outright wins over the settings'; word and excel follow them.
            const QString lower = word.toLower();
            QString modeWord = word;
            // "DOCX" becomes the mode word "word" with fileFormat "docx", and "xls" becomes
            // "excel" with "xls". Plain "word" leaves fileFormat empty.
            if (lower == u"docx" || lower == u"doc" || lower == u"xlsx" || lower == u"xls") {
                modeWord = lower.startsWith(u'd') ? QStringLiteral("word") : QStringLiteral("excel");
                o.fileFormat = lower;
            }
            const core::ConvertMode *mode = core::FindCommandWord(modeWord);
            // The message quotes the word as typed, not the replaced or lower-case form.
            if (!mode)
                throw HeadlessUsageError{QStringLiteral("unknown format \"%1\" (word, docx, doc, excel, xlsx, "
                                                        "xls, html, image or tiff)")
                                             .arg(word)};
            o.convertMode = mode->mode;
            haveMode = true;
        } else if (const OptionRule *rule = FindRule(a)) {
            // FindRule also matches "--quiet=yes". Without this test the "yes" would be dropped
            // silently.
            if (!rule->takesValue && a.contains(u'='))
                throw HeadlessUsageError{QStringLiteral("%1 takes no value").arg(QLatin1String(rule->name))};
            // value() must not run for an option without a value, as it would swallow the argument
            // that follows.
            rule->apply(o, rule->takesValue ? value(rule->name) : QString());
        } else {
            throw HeadlessUsageError{QStringLiteral("unknown option \"%1\"").arg(a)};
        }
    }
    // Help and version return before the checks below, so they work without --convert or a path.
    // Help wins when both are given.
    if (help) {
        o.action = HeadlessOptions::Action::Help;
        return o;
    }
    if (version) {
        o.action = HeadlessOptions::Action::Version;
        return o;
    }
    if (!haveMode)
        throw HeadlessUsageError{QStringLiteral("--convert is missing")};
    if (o.paths.isEmpty())
        throw HeadlessUsageError{QStringLiteral("no file or folder to convert")};
    return o;
}

QString HeadlessUsageText()
{
    return QStringLiteral(
        "Usage: pdfbatch --convert word|excel|html|image|tiff [OPTION]... PATH...\n"
        "Converts PDF files, and every PDF file in the folders given and their subfolders,\n"
        "with the settings of the desktop program, without opening a window.\n"
        "word and excel write the file formats the settings choose; docx or doc, xlsx or xls\n"
        "instead of word or excel choose the format.\n"
        "\n"
        "  --output DIR     write all output files into DIR (default: as the settings say)\n"
        "  --jobs N         run up to N conversions at once (default: the number of cores\n"
        "                   for word, excel and html; 1 for image and tiff)\n"
        "  --settings FILE  read the settings from FILE (default: the user's settings file);\n"
        "                   the file is never written\n"
        "  --quiet          print failures only\n"
        "  --password-file FILE  passwords for files that need one, one a line, tried in\n"
        "                   turn; on a terminal the command also asks, showing nothing typed\n"
        "  --ocr LANGS      recognize the text of scanned pages in these languages\n"
        "                   (Tesseract names joined by +, e.g. deu+eng)\n"
        "  --no-ocr         keep scanned pages as pictures\n"
        "  --help           show this text\n"
        "  --version        show the version\n"
        "\n"
        "Exit status: 0 every file converted, 1 some files failed, 2 bad usage,\n"
        "130 interrupted (running conversions stopped, their unfinished files removed).\n");
}
