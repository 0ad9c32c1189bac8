/*
 * Turns a PDF image, or raw 8-bit samples, into the bytes of a PNG or JPEG file. encodeImage()
 * either copies the source JPEG stream or draws the image to a pixmap, drops alpha that is opaque
 * throughout, turns the pixels the way the page shows them and then picks a format. encodeJpeg()
 * and encodePng() need no MuPDF context. Both wrap a C library that reports errors by longjmp, so
 * each is split: an inner function holds the setjmp and returns false on failure, and the outer
 * one owns the result and throws.
 */
#include "ImageEncoder.h"

#include "MupdfHandle.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <stdexcept>
#include <unordered_set>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace conv::doc {

namespace {

// Handed to libjpeg as its error manager. base has to stay the first member: onJpegError() gets
// only a pointer to base and casts it back to the whole struct to reach jump and message.
struct JpegFailure {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr cinfo)
{
    auto *f = reinterpret_cast<JpegFailure *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, f->message);
    std::longjmp(f->jump, 1);
}

// libjpeg reports errors by longjmp; nothing with a destructor lives in this frame.
bool compressJpeg(const unsigned char *samples, int width, int height, int components,
                  ptrdiff_t stride, int quality, unsigned char **out, unsigned long *outSize,
                  JpegFailure *failure)
{
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&failure->base);
    failure->base.error_exit = onJpegError;
    // setjmp gives 0 when first called and 1 when onJpegError() jumps back here. It stands before
    // jpeg_create_compress() so that a failure in the calls below has somewhere to land.
    if (setjmp(failure->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the
    // quantisation tables, so the quality comes after them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples + ptrdiff_t(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

// Samples a grid of about 20000 pixels and answers true as soon as more than 256 distinct values
// turn up. Up to four components make the key, so alpha counts as part of a colour; a
// one-component grey pixmap has at most 256 values and is never called photographic.
bool looksPhotographic(fz_context *ctx, fz_pixmap *pix)
{
    const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    const int stride = fz_pixmap_stride(ctx, pix);
    const unsigned char *s = fz_pixmap_samples(ctx, pix);
    if (w <= 0 || h <= 0)
        return false;
    std::unordered_set<uint32_t> colours;
    // 2000 x 1000 pixels give sqrt(2000000 / 20000) = 10, so every tenth pixel of every tenth row
    // is looked at: 200 x 100 samples. Small images get step 1 and are sampled at each pixel.
    const int step = std::max(1, int(std::sqrt(double(w) * h / 20000.0)));
    // last starts as 0, which is also the key of a black pixel; that is why the test below asks
    // for a non-empty set too, or a leading run of black would not be counted.
    uint32_t last = 0;
    for (int y = 0; y < h; y += step)
        for (int x = 0; x < w; x += step) {
            const unsigned char *p = s + ptrdiff_t(y) * stride + ptrdiff_t(x) * n;
            uint32_t c = 0;
            for (int k = 0; k < std::min(n, 4); ++k)
                c = c << 8 | p[k];
            // Drawings are mostly runs of one colour: the set is asked once a run.
            if (c == last && !colours.empty())
                continue;
            last = c;
            colours.insert(c);
            if (colours.size() > 256)
                return true;
        }
    return false;
}

namespace {

std::string bufferBytes(fz_context *ctx, fz_buffer *buf)
{
    unsigned char *data = nullptr;
    size_t len = fz_buffer_storage(ctx, buf, &data);
    return std::string(reinterpret_cast<const char *>(data), len);
}

} // namespace

std::string encodeJpeg(const unsigned char *samples, int width, int height, int components,
                       ptrdiff_t stride, int quality)
{
    unsigned char *out = nullptr;
    unsigned long size = 0;
    JpegFailure failure{};
    bool ok = compressJpeg(samples, width, height, components, stride, std::clamp(quality, 1, 100),
                           &out, &size, &failure);
    std::string bytes;
    if (ok && out)
        bytes.assign(reinterpret_cast<const char *>(out), size);
    std::free(out);
    if (!ok)
        throw std::runtime_error(std::string("JPEG encoding failed: ") + failure.message);
    return bytes;
}

namespace {

struct PngSink {
    std::string bytes;
    char message[200] = "";
};

void pngAppend(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<PngSink *>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char *>(data), length);
}

// libpng does not allow an error handler to return, so this jumps to the setjmp in compressPng().
// A message longer than 199 characters is cut.
void pngFailed(png_structp png, png_const_charp message)
{
    auto *sink = static_cast<PngSink *>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void pngNote(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing with a destructor is created in this frame.
bool compressPng(const unsigned char *samples, int width, int height, int components, ptrdiff_t stride,
                 PngSink *sink)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, pngFailed, pngNote);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(sink->message, sizeof sink->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, pngAppend, nullptr);
    // Drawings are flat colour on white: runs of one byte, which zlib's run-length strategy packs
    // as small as its default does, in half the time (measured on a manual's page drawings).
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    // Without a filter the bytes of a row stay as they are, so a flat area reaches zlib as the
    // runs Z_RLE looks for.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    const int type = components == 1 ? PNG_COLOR_TYPE_GRAY
                     : components == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                     : components == 4 ? PNG_COLOR_TYPE_RGB_ALPHA
                                       : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, samples + ptrdiff_t(y) * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::string encodePng(const unsigned char *samples, int width, int height, int components, ptrdiff_t stride)
{
    if (components < 1 || components > 4)
        throw std::runtime_error("PNG encoding failed: " + std::to_string(components) + " components");
    PngSink sink;
    if (!compressPng(samples, width, height, components, stride, &sink))
        throw std::runtime_error(std::string("PNG encoding failed: ") + sink.message);
    // A member is not moved implicitly on return, so without std::move the whole file would be
    // copied.
    return std::move(sink.bytes);
}

// (a, b) is where the image's x axis points on the page and (c, d) its y axis. An angle in between
// is taken to the nearer quarter turn; at exactly 45 degrees the axes are not swapped. For a = 0,
// b = -100, c = 50, d = 0 the axes swap, flipX is true and flipY false.
Orientation orientationOf(fz_matrix m)
{
    Orientation o;
    o.swapAxes = std::fabs(m.b) > std::fabs(m.a);
    o.flipX = o.swapAxes ? m.b < 0 : m.a < 0;
    o.flipY = o.swapAxes ? m.c < 0 : m.d < 0;
    return o;
}

namespace {

// The pixels as the page shows them. Throws MupdfError.
PixmapPtr reoriented(fz_context *ctx, fz_pixmap *src, Orientation o)
{
    const int w = fz_pixmap_width(ctx, src), h = fz_pixmap_height(ctx, src);
    const int n = fz_pixmap_components(ctx, src);
    const int outW = o.swapAxes ? h : w, outH = o.swapAxes ? w : h;
    PixmapPtr out = fzMake<PixmapPtr>(ctx, [&] {
        return fz_new_pixmap(ctx, fz_pixmap_colorspace(ctx, src), outW, outH, nullptr, fz_pixmap_alpha(ctx, src));
    });
    fz_pixmap *dst = out.get();
    const unsigned char *s = fz_pixmap_samples(ctx, src);
    unsigned char *d = fz_pixmap_samples(ctx, dst);
    const ptrdiff_t ss = fz_pixmap_stride(ctx, src), ds = fz_pixmap_stride(ctx, dst);
    // Walks the output and looks up the source pixel for each place. With a 3 x 2 source, swapAxes
    // and flipX, the output is 2 x 3; its pixel (0, 0) comes from i = 3 - 1 - 0 = 2, j = 0, the
    // last column of the first row.
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            int i = o.swapAxes ? y : x; // source column
            int j = o.swapAxes ? x : y; // source row
            if (o.flipX)
                i = w - 1 - i;
            if (o.flipY)
                j = h - 1 - j;
            std::memcpy(d + y * ds + ptrdiff_t(x) * n, s + j * ss + ptrdiff_t(i) * n, size_t(n));
        }
    return out;
}

} // namespace

namespace {

// The image drawn the way a page draws it, through MuPDF's draw device: masks (stencil masks,
// soft masks, colour keys), decode arrays and every colour space end up as 8-bit RGB, on white
// or, with `alpha`, on transparent pixels (premultiplied). Throws MupdfError.
PixmapPtr drawnImage(fz_context *ctx, fz_image *image, bool alpha)
{
    const int w = image->w, h = image->h;
    if (w <= 0 || h <= 0)
        throw MupdfError(FZ_ERROR_GENERIC, "image has no pixels");
    PixmapPtr pix = fzMake<PixmapPtr>(ctx, [&] { return fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, alpha ? 1 : 0); });
    fzCall(ctx, [&] {
        if (alpha)
            fz_clear_pixmap(ctx, pix.get());
        else
            fz_clear_pixmap_with_value(ctx, pix.get(), 255);
    });
    DevicePtr dev = fzMake<DevicePtr>(ctx, [&] { return fz_new_draw_device(ctx, fz_identity, pix.get()); });
    fzCall(ctx, [&] {
        const fz_matrix ctm = fz_scale(float(w), float(h));
        // The image's mask is pushed as a clip before the fill and popped after it; without the
        // pop the device would be closed with a clip still open.
        if (image->mask)
            fz_clip_image_mask(ctx, dev.get(), image->mask, ctm, fz_infinite_rect);
        if (image->imagemask) {
            // A stencil mask takes the fill colour, which the text device does not keep: black.
            const float black[1] = {0};
            fz_fill_image_mask(ctx, dev.get(), image, ctm, fz_device_gray(ctx), black, 1, fz_default_color_params);
        } else {
            fz_fill_image(ctx, dev.get(), image, ctm, 1, fz_default_color_params);
        }
        if (image->mask)
            fz_pop_clip(ctx, dev.get());
        fz_close_device(ctx, dev.get());
    });
    return pix;
}

bool fullyOpaque(fz_context *ctx, fz_pixmap *pix)
{
    if (!fz_pixmap_alpha(ctx, pix))
        return true;
    const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
    const unsigned char *s = fz_pixmap_samples(ctx, pix);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (s[y * stride + ptrdiff_t(x) * n + n - 1] != 255)
                return false;
    return true;
}

// An opaque RGBA pixmap as RGB. Throws MupdfError.
PixmapPtr withoutAlpha(fz_context *ctx, fz_pixmap *src)
{
    const int w = fz_pixmap_width(ctx, src), h = fz_pixmap_height(ctx, src);
    PixmapPtr out = fzMake<PixmapPtr>(ctx, [&] { return fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, 0); });
    fz_pixmap *dst = out.get();
    const unsigned char *s = fz_pixmap_samples(ctx, src);
    unsigned char *d = fz_pixmap_samples(ctx, dst);
    const ptrdiff_t ss = fz_pixmap_stride(ctx, src), ds = fz_pixmap_stride(ctx, dst);
    // The colours are premultiplied, but at alpha 255 that leaves them unchanged, so the first
    // three of each four bytes are copied as they are.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(d + y * ds + ptrdiff_t(x) * 3, s + y * ss + ptrdiff_t(x) * 4, 3);
    return out;
}

} // namespace

Image encodeImage(fz_context *ctx, fz_image *image, const ImagePolicy &policy, fz_matrix placement)
{
    const Orientation orientation = orientationOf(placement);
    Image result;
    result.pixelWidth = image->w;
    result.pixelHeight = image->h;
    fz_compressed_buffer *cbuf = fz_compressed_image_buffer(ctx, image);
    const bool jpegSource = cbuf && cbuf->params.type == FZ_IMAGE_JPEG;
    const bool plainColours = image->colorspace
                              && (fz_colorspace_is_rgb(ctx, image->colorspace)
                                  || fz_colorspace_is_gray(ctx, image->colorspace));
    // The stream can be copied only if it shows the right picture by itself: a turn, mask, decode
    // array or colour key lives outside the JPEG and would be lost, so such an image goes through
    // drawnImage() instead. Other colour spaces such as CMYK are drawn too, which turns them into
    // RGB.
    if (jpegSource && plainColours && policy.keepJpeg && orientation.upright() && !image->mask
        && !image->imagemask && !image->use_decode && !image->use_colorkey
        && fz_image_orientation(ctx, image) <= 1) {
        // Decoded once all the same: a broken stream must not reach the document.
        fzMake<PixmapPtr>(ctx, [&] { return fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr); });
        result.kind = ImageKind::Jpeg;
        result.data = bufferBytes(ctx, cbuf->buffer);
        return result;
    }

    PixmapPtr drawn = drawnImage(ctx, image, policy.keepAlpha);
    PixmapPtr opaque, turned;
    fz_pixmap *use = drawn.get();
    // keepAlpha gives every drawn image an alpha channel. Dropping one that is opaque throughout
    // lets the image still become a JPEG, since the choice below sends hasAlpha to PNG.
    if (fz_pixmap_alpha(ctx, use) && fullyOpaque(ctx, use)) {
        opaque = withoutAlpha(ctx, use);
        use = opaque.get();
    }
    if (!orientation.upright()) {
        turned = reoriented(ctx, use, orientation);
        use = turned.get();
    }
    result.pixelWidth = fz_pixmap_width(ctx, use);
    result.pixelHeight = fz_pixmap_height(ctx, use);
    result.hasAlpha = fz_pixmap_alpha(ctx, use) != 0;
    // JPEG and JPEG 2000 sources count as photographs whatever their colours; the pixels are
    // sampled only for the others.
    const bool photo = jpegSource || (cbuf && cbuf->params.type == FZ_IMAGE_JPX) || looksPhotographic(ctx, use);
    // JPEG has no alpha channel, so hasAlpha forces PNG even when photosAsJpeg is set.
    if (!photo || !policy.photosAsJpeg || result.hasAlpha) {
        BufferPtr png = fzMake<BufferPtr>(ctx, [&] { return fz_new_buffer_from_pixmap_as_png(ctx, use, fz_default_color_params); });
        result.kind = ImageKind::Png;
        result.data = bufferBytes(ctx, png.get());
    } else {
        result.kind = ImageKind::Jpeg;
        result.data = encodeJpeg(fz_pixmap_samples(ctx, use), result.pixelWidth, result.pixelHeight,
                                 fz_pixmap_components(ctx, use), fz_pixmap_stride(ctx, use), policy.jpegQuality);
    }
    return result;
}

} // namespace conv::doc
