#include "DocumentPassword.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "ConvError.h"

namespace conv {
namespace {

// Longer than any PDF password (MuPDF takes 127 bytes). A longer line is a wrong password, and
// reading stops there: a caller that sends megabytes, or a never-ending stream, costs at most
// this much.
constexpr size_t MaxPasswordBytes = 4096;

enum LineResult : long { NoLine = -1, TooLong = -2 };

// Reads up to the first line break byte by byte, so nothing after the line is consumed.
// Returns the length, NoLine when standard input gives no line at all, or TooLong.
long readPasswordLine(char *buffer, size_t size)
{
    size_t length = 0;
    bool any = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        any = true;
        if (c == '\n')
            break;
        if (length + 1 >= size)
            return TooLong;
        buffer[length++] = c;
    }
    if (length > 0 && buffer[length - 1] == '\r')
        --length;
    buffer[length] = 0;
    return any ? long(length) : NoLine;
}

bool tryPassword(fz_context *ctx, fz_document *doc, const char *password)
{
    volatile int ok = 0;
    fz_try(ctx)
        ok = fz_authenticate_password(ctx, doc, password);
    fz_catch(ctx)
        ok = 0;
    return ok != 0;
}

} // namespace

void unlockDocument(fz_context *ctx, fz_document *doc, const std::string &path)
{
    volatile int needs = 1;
    fz_try(ctx)
        needs = fz_needs_password(ctx, doc);
    fz_catch(ctx)
        needs = 1;
    // Files with only an owner password open with the empty user password.
    if (!needs || tryPassword(ctx, doc, ""))
        return;

    char password[MaxPasswordBytes + 1];
    const long length = readPasswordLine(password, sizeof password);
    const bool given = length > 0 || length == TooLong;
    const bool opened = length > 0 && tryPassword(ctx, doc, password);
    explicit_bzero(password, sizeof password);
    if (!given)
        throw ConvError(ExitNeedsPassword, "cannot open \"" + path + "\": the document needs a password");
    if (!opened)
        throw ConvError(ExitNeedsPassword, "cannot open \"" + path + "\": the password is wrong");
}

} // namespace conv
