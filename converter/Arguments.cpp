/*
 * Turns the converter's positional command line into a Job and holds its help and version texts.
 * parseArguments first makes sure that all 23 positions are there, then reads mode, paths and page
 * range, which every mode needs, and then the settings of the single modes. Small helpers parse
 * one word or number each and report failure by throwing ConvError with the position. The mode
 * read first decides whether such a failure ends the run or leaves the Job's default in place.
 * Key=Value arguments come last and are looked up in a table.
 */
#include "Arguments.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "ConvError.h"

extern "C" {
#include <mupdf/fitz/version.h>
}

namespace conv {
namespace {

// These lists hold the canonical spellings. matchWord returns an entry from them, and code that
// compares a Job's words relies on that exact spelling.
const std::vector<std::string> kModes = {"WORD", "EXCEL", "HTML", "IMAGE", "MultipageTIFF"};
const std::vector<std::string> kWordModes = {"Flowing", "Continuous", "Exact"};
const std::vector<std::string> kExcelModes = {"WithFormatting", "WithoutFormatting"};
const std::vector<std::string> kSingleSheet = {"SingleSheet", "NotSingleSheet"};
const std::vector<std::string> kPreserve = {"PreserveImages", "NotPreserveImages"};
const std::vector<std::string> kInclude = {"IncludeImagesInHTML", "NotIncludeImagesInHTML"};
const std::vector<std::string> kFormats = {"PNG", "JPG", "GIF", "BMP", "TIFF"};
const std::vector<std::string> kDepths = {words::ColorMono, words::ColorGray24,
                                          words::ColorGray32, words::ColorRgb24,
                                          words::ColorRgb32};
const std::vector<std::string> kResizing = {"(None)", "Width", "Height"};
const std::vector<std::string> kCompression = {"(None)", "CCITT3", "CCITT4", "LZW", "RLE"};

bool equalsNoCase(const std::string &a, const std::string &b)
{
    // The form of std::equal with both ends returns false for different lengths, so "Word" does
    // not match "WORDS". The parameters are unsigned char because tolower is undefined for
    // negative values other than EOF.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

std::string quoteList(const std::vector<std::string> &choices)
{
    std::string s;
    // The first entry opens with a quote and later ones with a comma before it: new and replace
    // become "new", "replace".
    for (size_t i = 0; i < choices.size(); ++i)
        s += (i ? ", \"" : "\"") + choices[i] + "\"";
    return s;
}

[[noreturn]] void fail(int position, const std::string &what)
{
    // Positions count from 1, as in the help text, so a message reads "position 7: ...".
    throw ConvError(ExitBadArguments, "position " + std::to_string(position) + ": " + what);
}

std::string matchWord(int position, const char *name, const std::string &value,
                      const std::vector<std::string> &choices)
{
    for (const auto &c : choices)
        if (equalsNoCase(value, c))
            return c;
    fail(position, std::string("unknown ") + name + " \"" + value + "\" (expected one of " +
                       quoteList(choices) + ")");
}

int parseNumber(int position, const char *name, const std::string &value)
{
    int n = 0;
    const char *first = value.data();
    const char *last = first + value.size();
    // from_chars does not accept a leading plus sign, so it is skipped here: "+5" gives 5. A "+"
    // alone leaves no digits and fails below.
    if (first != last && *first == '+')
        ++first;
    auto [p, ec] = std::from_chars(first, last, n);
    // The error code covers text without digits and numbers too large for an int. Comparing p with
    // last refuses trailing characters, as in "12x" or "12.5", where from_chars itself stops
    // successfully after 12.
    if (value.empty() || ec != std::errc() || p != last)
        fail(position, std::string(name) + " \"" + value + "\" is not a whole number");
    return n;
}

int parseInRange(int position, const char *name, const std::string &value, int lo, int hi)
{
    const int n = parseNumber(position, name, value);
    // Both ends belong to the range: with 0 to 254, 254 passes and 255 is refused.
    if (n < lo || n > hi)
        fail(position, std::string(name) + " " + std::to_string(n) + " is out of range (" +
                           std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return n;
}

// The optional arguments after the 23 positions, each one token Key=Value.
struct OptionalArgument {
    const char *key;
    void (*apply)(Job &job, int position, const std::string &value);
};

// A new optional argument needs an entry here, and its name in the message of
// parseOptionalArgument and in the help text.
const OptionalArgument kOptionalArguments[] = {
    {"OutputIntent",
     [](Job &job, int position, const std::string &value) {
         // Comparing with "new" is enough: matchWord has already refused words other than the two
         // and evened out the letter case.
         job.outputIntent = matchWord(position, "output intent", value, {"new", "replace"}) == "new"
                                ? OutputIntent::New
                                : OutputIntent::Replace;
     }},
};

void parseOptionalArgument(Job &job, int position, const std::string &arg)
{
    const size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    for (const OptionalArgument &o : kOptionalArguments) {
        // Without an '=' the key is the whole argument, so a bare "OutputIntent" would match by
        // name; the test for npos refuses it. Unlike the value, the key must match in letter case.
        if (eq != std::string::npos && key == o.key) {
            o.apply(job, position, arg.substr(eq + 1));
            return;
        }
    }
    fail(position, "unknown optional argument \"" + arg + "\" (expected Key=Value: OutputIntent)");
}

} // namespace

Job parseArguments(const std::vector<std::string> &args)
{
    // Must come before the first use of arg(), which indexes the vector without a bounds check.
    if (args.size() < kArgumentCount)
        throw ConvError(ExitBadArguments,
                        "expected 23 arguments (mode, input, output and 20 options), got " +
                            std::to_string(args.size()) + "; see --help");
    // Position 1 is args[0], as the vector does not include the program name.
    auto arg = [&](int position) -> const std::string & { return args[position - 1]; };

    Job job;
    job.mode = matchWord(1, "mode", arg(1), kModes);
    if (arg(2).empty())
        fail(2, "the input path is empty");
    job.input = arg(2);
    if (arg(3).empty())
        fail(3, "the output path is empty");
    job.output = arg(3);

    // Page range: -1 -1 is every page; other values are clamped to the document later. A
    // range that can select no page whatever the document is refused now.
    job.firstPage = parseNumber(4, "first page", arg(4));
    job.lastPage = parseNumber(5, "last page", arg(5));
    // -1 means up to the last page, so it is let through; 0 and -5 are refused.
    if (job.lastPage != -1 && job.lastPage < 1)
        fail(5, "last page " + std::to_string(job.lastPage) + " selects no page");
    // 5 to 3 is refused. 5 to -1 passes, because whether page 5 exists depends on the document.
    if (job.lastPage != -1 && job.firstPage > job.lastPage)
        fail(5, "page range " + std::to_string(job.firstPage) + " to " +
                    std::to_string(job.lastPage) + " selects no page");

    // The mode is in canonical spelling by now, so plain comparison works and exactly one of these
    // is true.
    const bool word = job.mode == "WORD", excel = job.mode == "EXCEL", html = job.mode == "HTML",
               image = job.mode == "IMAGE", tiff = job.mode == "MultipageTIFF";

    // A position of another mode: keep its value when it is valid, else the default.
    auto take = [](bool used, const std::function<void()> &parse) {
        // For the current mode the exception passes on to the caller and ends the parsing.
        if (used) {
            parse();
            return;
        }
        // The parse functions assign to the Job after their checks have passed, so a caught
        // failure leaves the field as it was. An Excel indent of 999 is thus ignored in WORD mode
        // but refused in EXCEL mode.
        try {
            parse();
        } catch (const ConvError &) {
        }
    };

    take(word, [&] { job.wordRenderMode = matchWord(6, "Word render mode", arg(6), kWordModes); });
    take(excel, [&] { job.excelLeftIndent = parseInRange(7, "Excel left indent", arg(7), 0, 254); });
    take(excel, [&] { job.excelTopIndent = parseInRange(8, "Excel top indent", arg(8), 0, 65534); });
    take(excel, [&] {
        job.excelRenderMode = matchWord(9, "Excel render mode", arg(9), kExcelModes);
    });
    take(excel, [&] {
        // The word is checked first and then reduced to a bool, so a misspelt choice is an error
        // and not a silent false.
        job.excelSingleSheet = matchWord(10, "worksheet choice", arg(10), kSingleSheet) ==
                               "SingleSheet";
    });
    take(excel, [&] { job.excelSpacing = parseInRange(11, "Excel spacing", arg(11), 0, 65534); });
    take(html, [&] {
        job.htmlPreserveImages = matchWord(12, "image choice", arg(12), kPreserve) ==
                                 "PreserveImages";
    });
    take(html, [&] {
        job.htmlIncludeImages = matchWord(13, "image placement", arg(13), kInclude) ==
                                "IncludeImagesInHTML";
    });
    // Any whole number: the HTML writer clamps the quality to 1..100.
    take(html, [&] { job.htmlQuality = parseNumber(14, "HTML quality", arg(14)); });
    // Free text, in which any string is valid, so it is stored in every mode without take().
    job.htmlTitle = arg(15);
    take(image, [&] { job.imageFormat = matchWord(16, "image format", arg(16), kFormats); });
    take(image, [&] { job.imageDpi = parseInRange(17, "image DPI", arg(17), 1, 2400); });
    take(image, [&] {
        job.imageColorDepth = matchWord(18, "image colour depth", arg(18), kDepths);
    });
    // Has to run before position 20, whose check reads the resizing mode stored here.
    take(image, [&] {
        job.imageResizingMode = matchWord(19, "image resizing mode", arg(19), kResizing);
    });
    take(image, [&] {
        const int n = parseNumber(20, "resize target", arg(20));
        // The limits apply when resizing is on: 0 passes with "(None)" but is refused with
        // "Width".
        if (job.imageResizingMode != "(None)" && (n < 1 || n > 65000))
            fail(20, "resize target " + std::to_string(n) + " is out of range (1 to 65000)");
        job.imageResizeTo = n;
    });
    take(tiff, [&] { job.tiffDpi = parseInRange(21, "TIFF DPI", arg(21), 1, 2400); });
    take(tiff, [&] { job.tiffColorDepth = matchWord(22, "TIFF colour depth", arg(22), kDepths); });
    take(tiff, [&] {
        job.tiffCompressType = matchWord(23, "TIFF compression", arg(23), kCompression);
    });
    // The first optional argument is args[23], reported as position 24. When a key is repeated,
    // the last value wins.
    for (size_t i = kArgumentCount; i < args.size(); ++i)
        parseOptionalArgument(job, int(i + 1), args[i]);
    return job;
}

std::string versionText()
{
    return std::string("Convert.dll ") + PDFBATCH_VERSION + " (MuPDF " + FZ_VERSION + ")\n";
}

std::string helpText()
{
    // The ranges and words below repeat the checks in parseArguments by hand, so a change to one
    // needs the same change in the other.
    return R"HELP(Usage: Convert.dll MODE INPUT OUTPUT FIRST LAST WORD EXL EXT EXMODE SHEET SPACING
                   KEEPIMG INLINEIMG QUALITY TITLE FORMAT DPI DEPTH RESIZE SIZE
                   TIFFDPI TIFFDEPTH COMPRESSION
       Convert.dll --help | --version

Converts one PDF file. All 23 positions are required in every mode; words are matched
without regard to letter case. Optional arguments may follow, each one Key=Value:

     OutputIntent=new      the caller chose OUTPUT as a free name: nothing there is ever
                           replaced; whatever appears at it meanwhile is exit code 5
     OutputIntent=replace  OUTPUT is overwritten (a regular file or a symbolic link)

  1  MODE         WORD, EXCEL, HTML, IMAGE, MultipageTIFF
  2  INPUT        the PDF file
  3  OUTPUT       the output file; IMAGE writes <OUTPUT without extension>.<ext> for one
                  page, <OUTPUT without extension>-<page>.<ext> for several
  4  FIRST        first page (1-based; -1 = from the first page)
  5  LAST         last page (-1 = to the last page); clamped to the document
  6  WORD         Word render mode: Flowing, Continuous, Exact
  7  EXL          Excel left indent (empty columns, 0-254)
  8  EXT          Excel top indent (empty rows, 0-65534)
  9  EXMODE       Excel render mode: WithFormatting, WithoutFormatting
 10  SHEET        SingleSheet, NotSingleSheet
 11  SPACING      empty rows between tables on a single sheet (0-65534)
 12  KEEPIMG      PreserveImages, NotPreserveImages
 13  INLINEIMG    IncludeImagesInHTML, NotIncludeImagesInHTML
 14  QUALITY      JPEG quality of HTML images (clamped to 1-100)
 15  TITLE        HTML document title
 16  FORMAT       image format: PNG, JPG, GIF, BMP, TIFF
 17  DPI          image resolution, 1-2400
 18  DEPTH        "Monochrome (Black and White)", "Grayscale 24-bit", "Grayscale 32-bit",
                  "Colored 24-bit, Truecolor", "Colored 32-bit, Truecolor"
 19  RESIZE       (None), Width, Height
 20  SIZE         resize target in pixels (1-65000 when resizing)
 21  TIFFDPI      multipage TIFF resolution, 1-2400
 22  TIFFDEPTH    multipage TIFF colour depth (the words of position 18)
 23  COMPRESSION  (None), CCITT3, CCITT4, LZW, RLE

Exit codes:
  0  done
  1  bad arguments, or a page range that selects no page
  2  the input cannot be opened (missing, not a PDF, damaged)
  3  the output cannot be written, no page could be converted, or a time limit passed
  4  the document needs a password: none or a wrong one on standard input
  5  an output name chosen as new (or free at the start) was taken meanwhile; nothing
     written
A document that needs a password reads it as one line from standard input.
Errors are one line "error: ..." on stderr; a skipped page is "warning: page N: ...".
Standard output has "progress: N/M" lines (N pages of the range done, M in the range).
Output appears complete or not at all.

Environment: PDFBATCH_THREADS (worker threads), PDFBATCH_PAGE_SECONDS (time budget of a
page, default 20), PDFBATCH_DOCUMENT_SECONDS (time limit of the document, default the page
budgets, at most 600), PDFBATCH_MEMORY_MB (memory cap).
)HELP";
}

} // namespace conv
