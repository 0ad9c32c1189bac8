#pragma once
#include <memory>

#include <leptonica/allheaders.h>

namespace conv::doc {

struct PixFree {
    void operator()(Pix *p) const { pixDestroy(&p); }
};
// An owned Leptonica image.
using PixPtr = std::unique_ptr<Pix, PixFree>;

struct BoxaFree {
    void operator()(Boxa *b) const { boxaDestroy(&b); }
};
using BoxaPtr = std::unique_ptr<Boxa, BoxaFree>;

// Leptonica returns null when it runs out of memory or is handed nonsense: both end the page.
inline PixPtr checked(Pix *p)
{
    if (!p)
        throw std::bad_alloc();
    return PixPtr(p);
}

} // namespace conv::doc
