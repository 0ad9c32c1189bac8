/*
 * Maps a conversion status to its icon and its translated text through two parallel switches,
 * which need a matching case in both when a status gets a look of its own.
 */
#include "list/StatusPictures.h"

#include "common/Artwork.h"
#include "list/ConversionListModel.h"

#include <QCoreApplication>

QIcon StatusPicture(int status)
{
    switch (status) {
    case ConversionListModel::StatusConverted: return ArtworkIcon(QStringLiteral("status-converted"));
    case ConversionListModel::StatusFailed: return ArtworkIcon(QStringLiteral("status-failed"));
    // Any value without a case of its own counts as waiting.
    default: return ArtworkIcon(QStringLiteral("status-waiting"));
    }
}

QString StatusText(int status)
{
    switch (status) {
    case ConversionListModel::StatusConverted: return QCoreApplication::translate("ConversionList", "Converted");
    case ConversionListModel::StatusFailed: return QCoreApplication::translate("ConversionList", "Could not be converted");
    default: return QCoreApplication::translate("ConversionList", "Waiting to be converted");
    }
}
