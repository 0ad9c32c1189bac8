/*
 * Decides whether the arguments ask for a conversion without a window, and turns them into a
 * HeadlessOptions value. IsHeadlessCommand() makes only the rough choice between window and
 * command; ParseHeadlessOptions() then checks the details and throws HeadlessUsageError with a
 * text for the user at the first mistake. ModeFromWord() supplies the mode names that
 * DefaultJobs() compares literally, so the spellings must stay the same in both.
 */
#include "app/HeadlessOptions.h"

namespace {

// Upper and lower case are alike, and several words can share a mode: "docx" and "Word" both give
// WORD. An empty result means the word is unknown.
QString ModeFromWord(const QString &word)
{
    const QString w = word.toLower();
    if (w == u"word" || w == u"docx" || w == u"doc")
        return QStringLiteral("WORD");
    if (w == u"excel" || w == u"xlsx" || w == u"xls")
        return QStringLiteral("EXCEL");
    if (w == u"html")
        return QStringLiteral("HTML");
    if (w == u"image")
        return QStringLiteral("IMAGE");
    if (w == u"tiff")
        return QStringLiteral("MultipageTIFF");
    return QString();
}

// Accepts "--jobs" and "--jobs=4" but not "--jobsx", which a plain prefix test would let through.
bool IsOption(const QString &arg, const char *name)
{
    return arg == QLatin1String(name) || arg.startsWith(QLatin1String(name) + u'=');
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
        if (a == u"-h" || a == u"-q" || a == u"-j")
            return true;
        // Paths and options with a single dash, such as -platform, do not decide anything here.
        if (!a.startsWith(QLatin1String("--")) || a == u"--")
            continue;
        // "--style=fusion" is cut to "style" and found in the list; "--convrt" is not found and so
        // means the command.
        const QString name = a.mid(2).section(u'=', 0, 0);
        bool window = false;
        for (const char *w : windowOptions)
            window = window || name == QLatin1String(w);
        if (!window)
            return true;
    }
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
        // A lone "-" counts as a path, and after "--" so does everything else, which is how a file
        // whose name starts with a dash can be given.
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
            // Only the first "=" separates: "--output=a=b" gives the value "a=b".
            const qsizetype eq = a.indexOf(u'=');
            if (eq >= 0)
                return a.mid(eq + 1);
            if (i + 1 >= arguments.size())
                throw HeadlessUsageError{QStringLiteral("%1 needs a value").arg(QLatin1String(name))};
            // Moves i on, so the main loop does not take the value for an argument of its own. It
            // is used even when it starts with a dash.
            return arguments[++i];
        };
        if (a == u"--help" || a == u"-h") {
            help = true;
        } else if (a == u"--version") {
            version = true;
        } else if (a == u"--quiet" || a == u"-q") {
            o.quiet = true;
        } else if (IsOption(a, "--convert")) {
            const QString word = value("--convert");
            if (haveMode)
                throw HeadlessUsageError{QStringLiteral("--convert is given twice")};
            o.convertMode = ModeFromWord(word);
            if (o.convertMode.isEmpty())
                throw HeadlessUsageError{QStringLiteral("unknown format \"%1\" (word, docx, doc, excel, xlsx, "
                                                        "xls, html, image or tiff)")
                                             .arg(word)};
            // A file format named outright wins over the settings'; word and excel follow them.
            const QString lower = word.toLower();
            // "DOCX" sets fileFormat to "docx", while "word" leaves it as it was. The modes for
            // html, image and tiff have no such choice.
            if (lower != u"word" && lower != u"excel" && o.convertMode != u"HTML" && o.convertMode != u"IMAGE"
                && o.convertMode != u"MultipageTIFF")
                o.fileFormat = lower;
            haveMode = true;
        } else if (IsOption(a, "--output")) {
            o.outputFolder = value("--output");
            // An empty value comes from "--output=" or from an empty argument after the option.
            if (o.outputFolder.isEmpty())
                throw HeadlessUsageError{QStringLiteral("--output needs a folder")};
        } else if (IsOption(a, "--settings")) {
            o.settingsFile = value("--settings");
            if (o.settingsFile.isEmpty())
                throw HeadlessUsageError{QStringLiteral("--settings needs a file")};
        } else if (IsOption(a, "--jobs") || a == u"-j") {
            const QString text = value("--jobs");
            bool ok = false;
            const int n = text.toInt(&ok);
            // toInt() clears ok for text such as "4x" and for numbers too large for an int, so n
            // is only looked at when it is real.
            if (!ok || n < 1 || n > 256)
                throw HeadlessUsageError{
                    QStringLiteral("--jobs takes a whole number from 1 to 256, not \"%1\"").arg(text)};
            o.jobs = n;
        } else {
            throw HeadlessUsageError{QStringLiteral("unknown option \"%1\"").arg(a)};
        }
    }
    // Looked at after the loop, so a mistake elsewhere on the line is still reported first. Help
    // wins over version, and neither needs --convert or a path.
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

// The image modes get one converter at a time whatever the machine has. For the others, a core
// count of 0 or less is raised to 1.
int DefaultJobs(const QString &convertMode, int cores)
{
    if (convertMode == u"IMAGE" || convertMode == u"MultipageTIFF")
        return 1;
    return qMax(1, cores);
}

// Must be kept in step with the words in ModeFromWord(), the defaults in DefaultJobs() and the
// exit codes that HeadlessConvert emits.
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
        "  --help           show this text\n"
        "  --version        show the version\n"
        "\n"
        "Exit status: 0 every file converted, 1 some files failed, 2 bad usage,\n"
        "130 interrupted (running conversions stopped, their unfinished files removed).\n");
}
