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
    fz_zip_writer *zip = nullptr;
    fz_output *output = nullptr;
    bool failed = false;
    fz_var(failed);
    fz_var(zip);
    fz_var(output);
    fz_try(ctx)
    {
        // Unbuffered: the sink's count is then where the file is.
        output = fz_new_output(ctx, 0, &m_sink, sinkWrite, nullptr, nullptr);
        output->tell = sinkTell;
        fz_output *owned = output;
        output = nullptr; // the zip writer owns it from here, also when it throws
        zip = fz_new_zip_writer_with_output(ctx, owned);
    }
    fz_catch(ctx)
    {
        fz_drop_output(ctx, output);
        failed = true;
    }
    if (failed)
        throw std::runtime_error(std::string("cannot start the package: ") + fz_caught_message(ctx));
    m_zip = zip;
}

ZipPackage::~ZipPackage()
{
    fz_drop_zip_writer(m_ctx, m_zip);
}

void ZipPackage::add(const std::string &name, std::string_view data, bool compress)
{
    if (!m_zip)
        throw std::logic_error("the package is finished");
    fz_context *ctx = m_ctx;
    fz_buffer *buffer = nullptr;
    bool failed = false;
    fz_var(buffer);
    fz_var(failed);
    fz_try(ctx)
    {
        buffer = fz_new_buffer_from_shared_data(ctx, reinterpret_cast<const unsigned char *>(data.data()), data.size());
        fz_write_zip_entry(ctx, m_zip, name.c_str(), buffer, compress ? 1 : 0);
    }
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx)
    {
        failed = true;
    }
    if (failed)
        throw std::runtime_error("cannot write " + name + ": " + fz_caught_message(ctx));
}

void ZipPackage::finish()
{
    if (!m_zip)
        return;
    fz_context *ctx = m_ctx;
    bool failed = false;
    fz_var(failed);
    fz_try(ctx)
    {
        fz_close_zip_writer(ctx, m_zip);
    }
    fz_catch(ctx)
    {
        failed = true;
    }
    fz_drop_zip_writer(ctx, m_zip);
    m_zip = nullptr;
    if (failed)
        throw std::runtime_error(std::string("cannot finish the package: ") + fz_caught_message(ctx));
}

} // namespace conv::doc
