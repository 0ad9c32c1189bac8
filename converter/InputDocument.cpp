#include "InputDocument.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <sys/stat.h>

#include "ConvError.h"

extern "C" {
#include <mupdf/pdf.h>
}

namespace conv {
namespace {

[[noreturn]] void badInput(const std::string &path, const std::string &reason)
{
    throw ConvError(ExitBadInput, "cannot open \"" + path + "\": " + reason);
}

// The PDF header may follow some leading junk; readers accept it within the first 1 KiB.
bool hasPdfHeader(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    char head[1024];
    in.read(head, sizeof head);
    const std::string_view s(head, size_t(in.gcount()));
    return s.find("%PDF-") != std::string_view::npos;
}

} // namespace

fz_document *openInputPdf(fz_context *ctx, const std::string &path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        badInput(path, std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        badInput(path, "it is a folder");
    if (st.st_size == 0)
        badInput(path, "the file is empty");
    if (access(path.c_str(), R_OK) != 0)
        badInput(path, std::strerror(errno));
    if (!hasPdfHeader(path))
        badInput(path, "not a PDF file");

    fz_document *doc = nullptr;
    char message[256] = "";
    fz_try(ctx)
        doc = &pdf_open_document(ctx, path.c_str())->super;
    fz_catch(ctx)
        fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
    if (!doc)
        badInput(path, std::string("damaged or not a PDF file (") + message + ")");

    bool locked = false;
    fz_var(locked);
    fz_try(ctx)
        locked = fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, "");
    fz_catch(ctx)
        locked = true;
    if (locked) {
        fz_drop_document(ctx, doc);
        badInput(path, "the document is protected by a password");
    }
    return doc;
}

std::vector<int> selectPages(int firstPage, int lastPage, int pageCount)
{
    const int first = firstPage < 1 ? 1 : firstPage;
    const int last = lastPage == -1 ? pageCount : std::min(lastPage, pageCount);
    if (pageCount < 1)
        throw ConvError(ExitBadArguments, "positions 4 and 5: the document has no pages");
    if (first > last)
        throw ConvError(ExitBadArguments,
                        "positions 4 and 5: page range " + std::to_string(firstPage) + " to " +
                            std::to_string(lastPage) + " selects no page of the " +
                            std::to_string(pageCount) + "-page document");
    std::vector<int> pages;
    for (int p = first; p <= last; ++p)
        pages.push_back(p - 1);
    return pages;
}

} // namespace conv
