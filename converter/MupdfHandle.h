#pragma once
#include <memory>

extern "C" {
#include <mupdf/fitz.h>
}

namespace conv {

// Owners for MuPDF handles: the deleter holds the context the handle belongs to. Create them
// outside fz_try (take the raw pointer out of the try block first); MuPDF's drop functions
// accept null and never throw.
template <class T, void (*Drop)(fz_context *, T *)>
struct FzDropper {
    fz_context *ctx = nullptr;
    void operator()(T *p) const { Drop(ctx, p); }
};

template <class T, void (*Drop)(fz_context *, T *)>
using FzPtr = std::unique_ptr<T, FzDropper<T, Drop>>;

using DocumentPtr = FzPtr<fz_document, fz_drop_document>;
using PagePtr = FzPtr<fz_page, fz_drop_page>;
using DisplayListPtr = FzPtr<fz_display_list, fz_drop_display_list>;
using PixmapPtr = FzPtr<fz_pixmap, fz_drop_pixmap>;
using DevicePtr = FzPtr<fz_device, fz_drop_device>;
using StextPagePtr = FzPtr<fz_stext_page, fz_drop_stext_page>;

// Takes ownership of p (which may be null) for the context ctx.
template <class Ptr>
Ptr fzOwn(fz_context *ctx, typename Ptr::pointer p)
{
    return Ptr(p, typename Ptr::deleter_type{ctx});
}

// A cloned context; dropping it is the last thing its thread does with MuPDF.
struct ContextDropper {
    void operator()(fz_context *ctx) const { fz_drop_context(ctx); }
};
using ContextPtr = std::unique_ptr<fz_context, ContextDropper>;

} // namespace conv
