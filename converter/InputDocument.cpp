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

// A page tree that yields no page although the file holds page objects (a broken /Root, /Pages
// or /Count): a new tree of the page objects, in the order of their numbers. Pages keep a
// parent they have, so that what they inherit from it stays. Nothing changes when it fails.
// Object `num` (a new reference), or nullptr when it cannot be loaded.
pdf_obj *loadObject(fz_context *ctx, pdf_document *pdf, int num)
{
    pdf_obj *obj = nullptr;
    fz_var(obj);
    fz_try(ctx)
        obj = pdf_load_object(ctx, pdf, num);
    fz_catch(ctx)
        obj = nullptr;
    return obj;
}

// Appends a reference to each page object of the file to `kids`. Throws (MuPDF error).
void collectPageObjects(fz_context *ctx, pdf_document *pdf, pdf_obj *kids)
{
    const int objects = pdf_xref_len(ctx, pdf);
    for (int i = 1; i < objects; ++i) {
        pdf_obj *obj = loadObject(ctx, pdf, i);
        const bool page = pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Page));
        pdf_drop_obj(ctx, obj);
        if (page)
            pdf_array_push_drop(ctx, kids, pdf_new_indirect(ctx, pdf, i, 0));
    }
}

void rebuildEmptyPageTree(fz_context *ctx, pdf_document *pdf)
{
    int count = 0;
    fz_var(count);
    fz_try(ctx)
        count = pdf_count_pages(ctx, pdf);
    fz_catch(ctx)
        count = 0;
    if (count > 0)
        return;
    pdf_obj *kids = nullptr;
    pdf_obj *pages = nullptr;
    pdf_obj *catalog = nullptr;
    fz_var(kids);
    fz_var(pages);
    fz_var(catalog);
    fz_try(ctx)
    {
        kids = pdf_new_array(ctx, pdf, 8);
        collectPageObjects(ctx, pdf, kids);
        const int found = pdf_array_len(ctx, kids);
        if (found > 0) {
            pages = pdf_add_new_dict(ctx, pdf, 3);
            pdf_dict_put(ctx, pages, PDF_NAME(Type), PDF_NAME(Pages));
            pdf_dict_put(ctx, pages, PDF_NAME(Kids), kids);
            pdf_dict_put_int(ctx, pages, PDF_NAME(Count), found);
            for (int k = 0; k < found; ++k) {
                pdf_obj *page = pdf_array_get(ctx, kids, k);
                if (!pdf_is_dict(ctx, pdf_dict_get(ctx, page, PDF_NAME(Parent))))
                    pdf_dict_put(ctx, page, PDF_NAME(Parent), pages);
            }
            pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
            if (!pdf_is_dict(ctx, root)) {
                catalog = pdf_add_new_dict(ctx, pdf, 2);
                pdf_dict_put(ctx, catalog, PDF_NAME(Type), PDF_NAME(Catalog));
                pdf_dict_put(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root), catalog);
                root = catalog;
            }
            pdf_dict_put(ctx, root, PDF_NAME(Pages), pages);
        }
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, kids);
        pdf_drop_obj(ctx, pages);
        pdf_drop_obj(ctx, catalog);
    }
    fz_catch(ctx)
    {
        // The document stays as it was; having no pages is reported where they are counted.
    }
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
    fz_try(ctx)
        locked = fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, "");
    fz_catch(ctx)
        locked = true;
    if (locked) {
        fz_drop_document(ctx, doc);
        badInput(path, "the document is protected by a password");
    }
    rebuildEmptyPageTree(ctx, reinterpret_cast<pdf_document *>(doc));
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
