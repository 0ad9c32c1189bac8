#pragma once
#include "MupdfHandle.h"

#include <cstdio>
#include <string>
#include <string_view>

// A zip archive written part by part onto an open file, through MuPDF's zip writer: each part is
// written as soon as it is added, so that large parts (pictures) need not wait in memory.
namespace conv::doc {

struct ZipSink {
    std::FILE *file = nullptr;
    int64_t written = 0;
};

class ZipPackage {
public:
    // Writes onto `out`, which stays open and owned by the caller.
    ZipPackage(fz_context *ctx, std::FILE *out);
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    // Adds a part; `compress` deflates it (not worth it for PNG or JPEG data). Throws
    // std::runtime_error when the part cannot be written.
    void add(const std::string &name, std::string_view data, bool compress);
    // Writes the archive's directory. Throws std::runtime_error when that fails.
    void finish();

private:
    fz_context *m_ctx;
    ZipSink m_sink; // the output's state: its address is handed to MuPDF
    ZipWriterPtr m_zip;
};

} // namespace conv::doc
