#pragma once
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

// The web and mail links of a page. Only http, https and mailto targets are kept: scripts,
// files and programs a PDF may point at must never become live links in a document.
namespace conv::doc {

// The target as it may be written into a document (every byte that could end an attribute, a
// field instruction or a URL percent-encoded), or "" when its scheme is not one we keep.
std::string safeLinkTarget(std::string_view uri);

class LinkCollector {
public:
    // Takes the page's links (fz_load_links) and drops them.
    LinkCollector(fz_context *ctx, fz_link *links);
    // The target of the link over a point of the page (MuPDF's page space), or "".
    const std::string &targetAt(float x, float y) const;
    bool empty() const { return m_links.empty(); }

private:
    struct Area {
        fz_rect rect;
        std::string target;
    };
    std::vector<Area> m_links;
};

} // namespace conv::doc
