#pragma once
extern "C" {
#include <mupdf/fitz.h>
}

// How to read a page: most of its text running up or down the page means a table or a page set
// sideways, which is read turned by a quarter so that its lines run left to right.
namespace conv::doc {

struct PageTurn {
    fz_matrix matrix = fz_identity; // from device space to the page as read, origin at its corner
    float width = 0, height = 0;    // of the page as read
    int quarterTurns = 0;           // 0, 1 (text ran up) or 3 (text ran down)
};

// Text direction by characters: (0,-1) runs up, (0,1) runs down.
PageTurn pageTurn(float upChars, float downChars, float otherChars, fz_rect bounds);
PageTurn pageTurn(const fz_stext_page *text, fz_rect bounds);

} // namespace conv::doc
