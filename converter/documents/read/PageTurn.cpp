/*
 * Works out whether a page is read turned by a quarter, and the matrix for it. One overload
 * tallies characters by the direction of their line, the other turns the tallies and the page
 * bounds into a matrix, a size and a turn count.
 */
#include "PageTurn.h"

#include <cmath>

namespace conv::doc {

PageTurn pageTurn(float up, float down, float other, fz_rect bounds)
{
    PageTurn t;
    const float w = bounds.x1 - bounds.x0, h = bounds.y1 - bounds.y0;
    t.matrix = fz_translate(-bounds.x0, -bounds.y0);
    t.width = w;
    t.height = h;
    // The winner must outnumber `other`, which holds slanted text too; a page without text stays
    // upright.
    if (up > other && up >= down) {
        // (x, y) -> (h - y, x): text running up runs to the right.
        t.matrix = fz_concat(t.matrix, fz_make_matrix(0, 1, -1, 0, h, 0));
        t.quarterTurns = 1;
    } else if (down > other) {
        // (x, y) -> (y, w - x)
        t.matrix = fz_concat(t.matrix, fz_make_matrix(0, -1, 1, 0, 0, w));
        t.quarterTurns = 3;
    } else {
        return t;
    }
    // Either turn swaps the sides: a 600 by 800 page is read as 800 by 600.
    t.width = h;
    t.height = w;
    return t;
}

PageTurn pageTurn(const fz_stext_page *text, fz_rect bounds)
{
    float up = 0, down = 0, other = 0;
    for (fz_stext_block *b = text->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
            float n = 0;
            for (fz_stext_char *c = l->first_char; c; c = c->next)
                n += 1;
            if (std::fabs(l->dir.x) < 0.2f && l->dir.y < -0.8f)
                up += n;
            else if (std::fabs(l->dir.x) < 0.2f && l->dir.y > 0.8f)
                down += n;
            else
                other += n;
        }
    }
    return pageTurn(up, down, other, bounds);
}

} // namespace conv::doc
