#pragma once
#include <QString>

// Applies the branding's skin to the whole application: a Qt style whose name matches without
// regard to letter case, otherwise (also when empty) our own built-in look. Returns the name
// of the Qt style in use.
QString ApplySkin(const QString &skin);

// The built-in look's style sheet.
QString BuiltInStyleSheet();
