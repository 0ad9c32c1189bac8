#pragma once
#include "layout/PageLayout.h"
#include "read/PageModel.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The HTML document: one HTML5 file, the pages one after another, each page's text in reading
// order as paragraphs and headings with their fonts, and its images inline, as data URIs or as
// links to files in a folder beside the document.
namespace conv::doc {

enum class HtmlImages { Leave, Embed, Link };

// Text safe in HTML content and in quoted attribute values.
std::string htmlEscape(std::string_view utf8);
// A path segment for a relative link: every byte outside the unreserved set percent-encoded.
std::string urlSegment(std::string_view utf8);
std::string base64(std::string_view bytes);

class HtmlWriter {
public:
    using SaveImage = std::function<void(const std::string &fileName, const std::string &bytes)>;

    // `imageFolder` is the folder name the links use; saveImage stores a linked image's file.
    HtmlWriter(std::FILE *out, const std::string &title, HtmlImages images, std::string imageFolder,
               SaveImage saveImage);

    void addPage(const LaidOutPage &page);
    // Throws std::runtime_error when writing failed at any point.
    void finish();

private:
    void put(const std::string &s);
    std::string runHtml(const Run &run);
    const std::string &spanOpening(const TextStyle &style);
    std::string imageHtml(const Block &block, int pageNumber, int index);

    std::FILE *m_out;
    HtmlImages m_images;
    std::string m_imageFolder;
    SaveImage m_saveImage;
    bool m_failed = false;
    // The <span> openings of the styles met lately: a document sets its text in a few.
    std::vector<std::pair<TextStyle, std::string>> m_openings;
};

} // namespace conv::doc
