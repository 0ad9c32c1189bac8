// Writes an image-heavy PDF for the converter benchmark: every page carries two large
// photographic JPEG images (fractal noise landscapes) and a caption, as scanned brochures do.
// Usage: make_image_pdf OUTPUT.pdf [PAGES]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include <jpeglib.h>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace {

// Smooth value noise, summed over octaves: photo-like gradients and texture that compress
// like a photograph, not like flat art.
float lattice(int x, int y, unsigned seed)
{
    // Unsigned arithmetic wraps instead of overflowing, so the hash is defined for negative
    // coordinates too, and the same x, y and seed give the same value on each run.
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 16 bits over 65535 give a value from 0 to 1, both ends included.
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float noise(float x, float y, unsigned seed)
{
    // floor keeps fx and fy from 0 to 1 below zero as well, where a plain cast would round toward
    // zero.
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const float fx = x - xi, fy = y - yi;
    // The curve 3t² - 2t³ is flat at 0 and 1, so neighbouring cells join without a visible crease;
    // 0.25 becomes about 0.156.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = lattice(xi, yi, seed), b = lattice(xi + 1, yi, seed);
    const float c = lattice(xi, yi + 1, seed), d = lattice(xi + 1, yi + 1, seed);
    // Blends along x on both edges of the cell, then along y between the two, so the result stays
    // within the range of the four corners.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// The caller owns the returned pixmap and must drop it. It has no alpha, so a pixel is three
// bytes, which encodeJpeg relies on.
fz_pixmap *photo(fz_context *ctx, int w, int h, unsigned seed)
{
    fz_pixmap *pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 0);
    for (int y = 0; y < h; ++y) {
        unsigned char *row = pix->samples + y * pix->stride;
        for (int x = 0; x < w; ++x) {
            // Six octaves with cells from 128 down to 4 pixels; the amplitudes 0.5 to 1/64 add up
            // to 63/64, so v stays below 1.
            float v = 0, amp = 0.5f, freq = 1.0f / 128;
            for (int o = 0; o < 6; ++o, amp *= 0.5f, freq *= 2)
                v += amp * noise(x * freq, y * freq, seed + o);
            const float sky = float(y) / h;
            // sky runs from 0 at the top row to nearly 1 at the bottom, so red rises and blue
            // falls down the image. The weights already keep the channels under 255; min matters
            // if they are raised, since casting a larger float is undefined.
            row[3 * x] = (unsigned char)std::min(255.0f, 255 * (0.3f * v + 0.5f * sky));
            row[3 * x + 1] = (unsigned char)std::min(255.0f, 255 * (0.8f * v));
            row[3 * x + 2] = (unsigned char)std::min(255.0f, 255 * (0.5f * v + 0.4f * (1 - sky)));
        }
    }
    return pix;
}

fz_buffer *encodeJpeg(fz_context *ctx, fz_pixmap *pix, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *mem = nullptr;
    unsigned long size = 0;
    // With mem null and size 0 libjpeg allocates the output itself and enlarges it as needed.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(pix->w);
    c.image_height = JDIMENSION(pix->h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; they also reset the quality
    // tables, so jpeg_set_quality comes after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = pix->samples + c.next_scanline * pix->stride;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // mem and size are final only after jpeg_finish_compress. The bytes are copied because mem
    // came from malloc and is released with free, not by MuPDF.
    fz_buffer *buf = fz_new_buffer_from_copied_data(ctx, mem, size);
    free(mem);
    return buf;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.pdf [PAGES]\n", argv[0]);
        return 1;
    }
    const int pages = argc > 2 ? std::atoi(argv[2]) : 20;
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    int rc = 0;
    // Do not return from inside this block: fz_try keeps an exception stack that is only unwound
    // when the block runs to its end.
    fz_try(ctx)
    {
        pdf_document *doc = pdf_create_document(ctx);
        fz_font *font = fz_new_base14_font(ctx, "Times-Roman");
        pdf_obj *fontRef = pdf_add_simple_font(ctx, doc, font, PDF_SIMPLE_ENCODING_LATIN);
        for (int p = 0; p < pages; ++p) {
            pdf_obj *res = pdf_new_dict(ctx, doc, 2);
            pdf_obj *xobj = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), 2);
            for (int i = 0; i < 2; ++i) {
                // Page 1 takes seeds 1 and 2, page 2 takes 3 and 4, so no seed repeats within the
                // document.
                fz_pixmap *pix = photo(ctx, 1500, 1000, unsigned(p * 2 + i + 1));
                fz_buffer *jpeg = encodeJpeg(ctx, pix, 85);
                fz_image *img = fz_new_image_from_buffer(ctx, jpeg);
                pdf_obj *ref = pdf_add_image(ctx, doc, img);
                // This call takes over the reference from pdf_add_image, so ref is not dropped
                // separately.
                pdf_dict_puts_drop(ctx, xobj, i ? "Im2" : "Im1", ref);
                fz_drop_image(ctx, img);
                fz_drop_buffer(ctx, jpeg);
                fz_drop_pixmap(ctx, pix);
            }
            pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, res, PDF_NAME(Font), 1), "F1", fontRef);
            char content[512];
            // Each matrix scales the unit square to 540 by 360 points, the 3:2 shape of the 1500
            // by 1000 pixels. The images fill heights 20 to 380 and 400 to 760, leaving the
            // caption at 770 clear on a 792 point page.
            std::snprintf(content, sizeof content,
                          "q 540 0 0 360 36 400 cm /Im1 Do Q q 540 0 0 360 36 20 cm /Im2 Do Q\n"
                          "BT /F1 14 Tf 36 770 Td (Plate %d: landscape studies, two views) Tj ET\n",
                          p + 1);
            fz_buffer *buf = fz_new_buffer_from_copied_data(ctx, (unsigned char *)content, strlen(content));
            pdf_obj *page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 612, 792), 0, res, buf);
            // pdf_add_page only creates the page object; this links it into the page tree, with -1
            // meaning at the end.
            pdf_insert_page(ctx, doc, -1, page);
            pdf_drop_obj(ctx, page);
            pdf_drop_obj(ctx, res);
            fz_drop_buffer(ctx, buf);
        }
        pdf_write_options opts = pdf_default_write_options;
        opts.do_compress = 1;
        pdf_save_document(ctx, doc, argv[1], &opts);
        fz_drop_font(ctx, font);
        pdf_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    {
        std::fprintf(stderr, "make_image_pdf: %s\n", fz_caught_message(ctx));
        rc = 1;
    }
    fz_drop_context(ctx);
    return rc;
}
