#pragma once
#include <string>
#include <vector>

// Builds test PDFs with MuPDF's PDF writer, so converter tests own their inputs.
namespace fixtures {

// One page. Every page has the fonts /F1 Helvetica, /F2 Helvetica-Bold, /F3 Helvetica-Oblique,
// /F4 Times-Roman (WinAnsi encoding) and, when withImage is set, the image /Im1 (a 64x48
// RGB gradient) in its resources.
struct Page {
    double width = 612;   // points
    double height = 792;
    std::string content;  // content stream operators
    bool withImage = false;
};

// Content-stream pieces. Text is UTF-8; characters outside WinAnsi become '?'.
std::string text(const std::string &font, double size, double x, double y, const std::string &utf8);
std::string filledRect(double x, double y, double w, double h, double r, double g, double b);
std::string strokedCircle(double cx, double cy, double radius, double lineWidth);
std::string image(double x, double y, double w, double h); // draws /Im1

// A page with a heading, a few lines of text, vector shapes and (optionally) the image.
Page samplePage(int number, double width = 612, double height = 792, bool withImage = true);

struct WriteOptions {
    enum class Cipher { Aes256, Rc4_128 };
    std::string userPassword;  // non-empty: encrypted and needs this password
    std::string ownerPassword; // non-empty: encrypted; empty with a user password: derived
    Cipher cipher = Cipher::Aes256;
};

// Writes the pages as a PDF file. Throws std::runtime_error on failure.
void writePdf(const std::string &path, const std::vector<Page> &pages,
              const WriteOptions &options = {});

// A PDF file from raw object bodies (object i+1 is objectBodies[i]; object 1 must be the
// catalog), with a correct cross-reference table. For inputs the writer above cannot make:
// broken page trees, nested forms, damaged streams. A body may hold a whole stream
// ("<< /Length 5 >> stream\n...\nendstream").
std::string rawPdf(const std::vector<std::string> &objectBodies);

// Writes bytes to a file. Throws std::runtime_error.
void writeFile(const std::string &path, const std::string &bytes);

// A stream object body with the right /Length; extraDict goes into its dictionary.
std::string streamObject(const std::string &data, const std::string &extraDict = {});

// A one-page PDF whose content stream is a single comment of about `megabytes` MB, stored
// flate-compressed twice (a few kB in the file). Reading it keeps MuPDF inside one token, where
// it never looks at the abort flag: about 2 s of work per GB. With plainFirstPage, a quick
// page comes first and the comment page second.
std::string pdfWithEndlessComment(int megabytes, bool plainFirstPage = false);

} // namespace fixtures
