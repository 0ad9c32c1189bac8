#pragma once
#include <QStringView>
#include <optional>

namespace core {

// Integer literal as the settings and branding files write it: optional blanks, an optional
// sign, then decimal digits or hexadecimal digits behind "0x", "0X", "$", "x" or "X".
// Anything else, or a value outside the signed 32-bit range, gives nullopt.
std::optional<qint32> ParseIntLiteral(QStringView text);

} // namespace core
