#pragma once
#include <string>

extern "C" {
#include <mupdf/fitz.h>
}

namespace conv {

// Opens a document that needs a password to be read. The password is one line on standard
// input, read only when the document asks for one, and wiped from memory after use. Throws
// ConvError with exit code 4 when no line comes (or an empty one) or the password is wrong.
void unlockDocument(fz_context *ctx, fz_document *doc, const std::string &path);

} // namespace conv
