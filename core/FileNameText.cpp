/*
 * Decodes file names in two passes over the bytes, both stepping by SequenceLength. The first
 * looks for a malformed sequence; without one the name is converted as it is, backslashes
 * included. Otherwise the second pass starts again from the beginning and escapes.
 */
#include "FileNameText.h"

namespace core {

namespace {

// Length of the well-formed UTF-8 sequence at p (no overlong forms, surrogates or values past
// U+10FFFF), or 0 when there is none.
qsizetype SequenceLength(const uchar *p, qsizetype left)
{
    const uchar c = p[0];
    if (c < 0x80)
        return 1;
    qsizetype length = 0;
    // Range of the second byte, narrowed after four lead bytes: E0 and F0 with a lower one would
    // be overlong, ED with a higher one a surrogate, F4 with a higher one past U+10FFFF.
    uchar low = 0x80;
    uchar high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first so that p[1] is not read past the end of a cut-off sequence.
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

FileNameText DecodeFileName(const char *bytes, qsizetype size)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes);
    qsizetype i = 0;
    while (i < size) {
        const qsizetype n = SequenceLength(p + i, size - i);
        if (n == 0)
            break;
        i += n;
    }
    if (i == size)
        return {QString::fromUtf8(bytes, size), true};

    QString text;
    text.reserve(size + 8);
    for (i = 0; i < size;) {
        const qsizetype n = SequenceLength(p + i, size - i);
        if (n == 0) {
            // Uses up a single byte, so decoding resumes at the next one: 41 E9 42 becomes
            // "A\xE9B".
            text += QStringLiteral("\\x") + QString::number(p[i], 16).toUpper().rightJustified(2, u'0');
            ++i;
        } else if (p[i] == '\\') {
            // Doubled so that a real backslash cannot pass for the start of an escape.
            text += QStringLiteral("\\\\");
            ++i;
        } else {
            text += QString::fromUtf8(bytes + i, n);
            i += n;
        }
    }
    return {text, false};
}

QString ShownOnOneLine(const QString &value)
{
    if (!value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString shown = value;
    // Existing backslashes are not doubled, so the result is for display and cannot be turned
    // back.
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return shown;
}

QString NotUtf8NameReason()
{
    return QStringLiteral("The name of this file or of its folder is not valid UTF-8 text, so it "
                          "cannot be converted. Rename it and add it again.");
}

} // namespace core
