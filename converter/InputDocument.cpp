#include "InputDocument.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <sys/stat.h>

#include "ConvError.h"
#include "DocumentPassword.h"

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
// Appends a reference to each page object of the file to `kids`; objects that cannot be loaded
// are passed over. Throws MupdfError.
void collectPageObjects(fz_context *ctx, pdf_document *pdf, pdf_obj *kids)
{
    const int objects = fzCall(ctx, [&] { return pdf_xref_len(ctx, pdf); });
    for (int i = 1; i < objects; ++i) {
        PdfObjPtr obj;
        try {
            obj = fzMake<PdfObjPtr>(ctx, [&] { return pdf_load_object(ctx, pdf, i); });
        } catch (const MupdfError &) {
            continue;
        }
        const bool page = fzCall(ctx, [&] {
            return pdf_name_eq(ctx, pdf_dict_get(ctx, obj.get(), PDF_NAME(Type)), PDF_NAME(Page)) != 0;
        });
        if (page)
            fzCall(ctx, [&] { pdf_array_push_drop(ctx, kids, pdf_new_indirect(ctx, pdf, i, 0)); });
    }
}

void rebuildEmptyPageTree(fz_context *ctx, pdf_document *pdf)
{
    try {
        if (fzCall(ctx, [&] { return pdf_count_pages(ctx, pdf); }) > 0)
            return;
    } catch (const MupdfError &) {
    }
    try {
        const PdfObjPtr kids = fzMake<PdfObjPtr>(ctx, [&] { return pdf_new_array(ctx, pdf, 8); });
        collectPageObjects(ctx, pdf, kids.get());
        const int found = fzCall(ctx, [&] { return pdf_array_len(ctx, kids.get()); });
        if (found == 0)
            return;
        const PdfObjPtr pages = fzMake<PdfObjPtr>(ctx, [&] { return pdf_add_new_dict(ctx, pdf, 3); });
        const bool hasRoot = fzCall(ctx, [&] {
            pdf_dict_put(ctx, pages.get(), PDF_NAME(Type), PDF_NAME(Pages));
            pdf_dict_put(ctx, pages.get(), PDF_NAME(Kids), kids.get());
            pdf_dict_put_int(ctx, pages.get(), PDF_NAME(Count), found);
            for (int k = 0; k < found; ++k) {
                pdf_obj *page = pdf_array_get(ctx, kids.get(), k);
                if (!pdf_is_dict(ctx, pdf_dict_get(ctx, page, PDF_NAME(Parent))))
                    pdf_dict_put(ctx, page, PDF_NAME(Parent), pages.get());
            }
            return pdf_is_dict(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root))) != 0;
        });
        if (!hasRoot) {
            const PdfObjPtr catalog = fzMake<PdfObjPtr>(ctx, [&] { return pdf_add_new_dict(ctx, pdf, 2); });
            fzCall(ctx, [&] {
                pdf_dict_put(ctx, catalog.get(), PDF_NAME(Type), PDF_NAME(Catalog));
                pdf_dict_put(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root), catalog.get());
            });
        }
        fzCall(ctx, [&] {
            pdf_dict_put(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root)), PDF_NAME(Pages), pages.get());
        });
    } catch (const MupdfError &) {
        // The document stays as it was; having no pages is reported where they are counted.
    }
}

} // namespace

DocumentPtr openInputPdf(fz_context *ctx, const std::string &path)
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

    fz_document *raw = nullptr;
    char message[256] = "";
    fz_try(ctx)
        raw = &pdf_open_document(ctx, path.c_str())->super;
    fz_catch(ctx)
        fz_strlcpy(message, fz_caught_message(ctx), sizeof message);
    DocumentPtr doc = fzOwn<DocumentPtr>(ctx, raw);
    if (!doc)
        badInput(path, std::string("damaged or not a PDF file (") + message + ")");

    unlockDocument(ctx, raw, path); // the owner drops the document when this throws
    if (pdf_document *pdf = pdf_document_from_fz_document(ctx, raw))
        rebuildEmptyPageTree(ctx, pdf);
    return doc;
}

namespace {

struct KidFacts {
    bool exists = false; // there is a kid at that index
    bool isNode = false; // a page-tree node (descend), else a page
    int number = 0;      // its object number (0: direct object)
    pdf_obj *obj = nullptr;
};

// The kid at index of a page-tree node, judged as MuPDF's page lookup judges it.
KidFacts kidAt(fz_context *ctx, pdf_obj *node, int index)
{
    KidFacts k;
    fz_try(ctx)
    {
        pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        if (index < pdf_array_len(ctx, kids)) {
            k.exists = true;
            k.obj = pdf_array_get(ctx, kids, index);
            k.number = pdf_to_num(ctx, k.obj);
            pdf_obj *type = pdf_dict_get(ctx, k.obj, PDF_NAME(Type));
            k.isNode = pdf_name_eq(ctx, type, PDF_NAME(Pages)) ||
                       (!type && pdf_dict_get(ctx, k.obj, PDF_NAME(Kids)));
        }
    }
    fz_catch(ctx)
    {
        k.isNode = false; // unreadable: one page that will fail
    }
    return k;
}

// Pages in the tree, counting no further than limit; -1 when there is no tree to walk.
int countTreePages(fz_context *ctx, pdf_document *pdf, int limit)
{
    pdf_obj *root = nullptr;
    fz_var(root);
    fz_try(ctx)
        root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages");
    fz_catch(ctx)
        root = nullptr;
    if (!root)
        return -1;
    constexpr size_t kMaxDepth = 256;
    struct Level {
        pdf_obj *node;
        int number;
        int next;
    };
    std::vector<Level> path{{root, pdf_to_num(ctx, root), 0}};
    int pages = 0;
    while (!path.empty() && pages < limit) {
        Level &level = path.back();
        const KidFacts kid = kidAt(ctx, level.node, level.next++);
        if (!kid.exists) {
            path.pop_back();
            continue;
        }
        const bool cycle = kid.number > 0 && std::any_of(path.begin(), path.end(), [&](const Level &l) {
                               return l.number == kid.number;
                           });
        if (kid.isNode && !cycle && path.size() < kMaxDepth)
            path.push_back({kid.obj, kid.number, 0});
        else
            ++pages;
    }
    return pages;
}

} // namespace

int countPages(fz_context *ctx, fz_document *doc, const std::string &path)
{
    int declared = 0;
    fz_var(declared);
    fz_try(ctx)
        declared = fz_count_pages(ctx, doc);
    fz_catch(ctx)
        declared = -1;
    if (declared < 0)
        badInput(path, "its pages cannot be read");
    if (pdf_document *pdf = pdf_document_from_fz_document(ctx, doc)) {
        const int real = countTreePages(ctx, pdf, declared);
        if (real >= 0)
            declared = std::min(declared, real);
    }
    if (declared == 0)
        badInput(path, "the document has no pages");
    return declared;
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
