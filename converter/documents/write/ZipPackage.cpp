#include "ZipPackage.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace conv::doc {

namespace {

void sinkWrite(fz_context *ctx, void *state, const void *data, size_t n)
{
    auto *sink = static_cast<ZipSink *>(state);
    if (std::fwrite(data, 1, n, sink->file) != n)
        fz_throw(ctx, FZ_ERROR_GENERIC, "%s", std::strerror(errno));
    sink->written += int64_t(n);
}

// The zip writer asks where each part starts; the file is only ever appended to.
int64_t sinkTell(fz_context *, void *state)
{
    return static_cast<ZipSink *>(state)->written;
}

} // namespace

ZipPackage::ZipPackage(fz_context *ctx, std::FILE *out) : m_ctx(ctx), m_sink{out, 0}
{
    try {
        // Unbuffered: the sink's count is then where the file is.
        OutputPtr output =
            fzMake<OutputPtr>(ctx, [&] { return fz_new_output(ctx, 0, &m_sink, sinkWrite, nullptr, nullptr); });
        output->tell = sinkTell;
        // The zip writer owns the output from here, also when it throws.
        fz_output *handed = output.release();
        m_zip = fzMake<ZipWriterPtr>(ctx, [&] { return fz_new_zip_writer_with_output(ctx, handed); });
    } catch (const MupdfError &e) {
        throw std::runtime_error(std::string("cannot start the package: ") + e.what());
    }
}

void ZipPackage::add(const std::string &name, std::string_view data, bool compress)
{
    if (!m_zip)
        throw std::logic_error("the package is finished");
    fz_context *ctx = m_ctx;
    try {
        BufferPtr buffer = fzMake<BufferPtr>(ctx, [&] {
            return fz_new_buffer_from_shared_data(ctx, reinterpret_cast<const unsigned char *>(data.data()), data.size());
        });
        fzCall(ctx, [&] { fz_write_zip_entry(ctx, m_zip.get(), name.c_str(), buffer.get(), compress ? 1 : 0); });
    } catch (const MupdfError &e) {
        throw std::runtime_error("cannot write " + name + ": " + e.what());
    }
}

void ZipPackage::finish()
{
    if (!m_zip)
        return;
    const ZipWriterPtr zip = std::move(m_zip);
    try {
        fzCall(m_ctx, [&] { fz_close_zip_writer(m_ctx, zip.get()); });
    } catch (const MupdfError &e) {
        throw std::runtime_error(std::string("cannot finish the package: ") + e.what());
    }
}

} // namespace conv::doc
