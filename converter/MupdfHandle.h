#pragma once
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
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
using BufferPtr = FzPtr<fz_buffer, fz_drop_buffer>;
using LinkPtr = FzPtr<fz_link, fz_drop_link>;
using FontPtr = FzPtr<fz_font, fz_drop_font>;
using ImagePtr = FzPtr<fz_image, fz_drop_image>;
using PdfObjPtr = FzPtr<pdf_obj, pdf_drop_obj>;
using OutputPtr = FzPtr<fz_output, fz_drop_output>;
using ZipWriterPtr = FzPtr<fz_zip_writer, fz_drop_zip_writer>;

// Takes ownership of p (which may be null) for the context ctx.
template <class Ptr>
Ptr fzOwn(fz_context *ctx, typename Ptr::pointer p)
{
    return Ptr(p, typename Ptr::deleter_type{ctx});
}

// MuPDF's error as a C++ exception.
class MupdfError : public std::runtime_error {
public:
    MupdfError(int code, const char *message) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// Runs `call` inside fz_try and gives back what it returns; MuPDF's error comes out as
// MupdfError. fz_try is setjmp: `call` may only call MuPDF and must hold nothing with a
// destructor. Own what it makes right away (fzOwn) so that a later error cannot leak it.
template <class Call>
auto fzCall(fz_context *ctx, Call &&call) -> decltype(call())
{
    using Result = decltype(call());
    if constexpr (std::is_void_v<Result>) {
        fz_try(ctx)
            call();
        fz_catch(ctx)
            throw MupdfError(fz_caught(ctx), fz_caught_message(ctx));
    } else {
        Result result{};
        fz_var(result);
        fz_try(ctx)
            result = call();
        fz_catch(ctx)
            throw MupdfError(fz_caught(ctx), fz_caught_message(ctx));
        return result;
    }
}

// Makes a MuPDF object inside fz_try and owns it at once.
template <class Ptr, class Make>
Ptr fzMake(fz_context *ctx, Make &&make)
{
    return fzOwn<Ptr>(ctx, fzCall(ctx, std::forward<Make>(make)));
}

// A cloned context; dropping it is the last thing its thread does with MuPDF.
struct ContextDropper {
    void operator()(fz_context *ctx) const { fz_drop_context(ctx); }
};
using ContextPtr = std::unique_ptr<fz_context, ContextDropper>;

} // namespace conv
