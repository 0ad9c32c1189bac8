#pragma once
#include <QByteArray>
#include <QString>
#include "IniText.h"

namespace core {

// Every byte replaced by its bitwise complement; applying it twice gives the line back.
QByteArray ComplementLine(const QByteArray &line);

// Reads the stored (complemented) branding file into INI content. Throws Error with the
// full path and the system's reason when the file is missing or unreadable, and without
// reading it when it is not a regular file or larger than 1 MiB.
IniText ReadBrandingFile(const QString &path);

// The branding record; every text empty and every format on unless the file says otherwise.
struct Branding {
    QString Version;
    QString Copyright;
    QString HelpContectLink;
    QString HelpHowTosTutorialVideosLink;
    QString HelpHomePageLink;
    QString HelpMoreFreeToolsLink;
    QString HelpCheckForUpdatesLink;
    QString HelpSupportLink;
    QString Skin;
    bool ToWord = true;
    bool ToExcel = true;
    bool ToHTML = true;
    bool ToImage = true;
    bool ToTIFF = true;

    int formatsOffered() const;
};

// Section "SYSTEM": the title ("Name") and the record.
QString BrandingTitle(const IniText &ini);
Branding BrandingFrom(const IniText &ini);

// A switch value: 0 turns off; any other integer turns on; missing, empty, not an integer
// or out of the signed 32-bit range leaves it on.
bool BrandingSwitch(const QString &value, bool present);

// Stored form of a plain INI text (for the branding tool and the build). Throws Error naming
// the line when a byte's complement would be a line break or zero.
QByteArray EncodeBranding(const QByteArray &plain);
QByteArray DecodeBranding(const QByteArray &stored);

} // namespace core
