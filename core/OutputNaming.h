#pragma once
#include <QString>

#include <functional>

namespace core {

struct Settings;

// The text without the extension of its last path component (dot included).
QString StripExtension(const QString &text);

// ".doc", ".xls", ".html", ".IMAGE", ".tiff" for the five modes (exact case); empty otherwise.
QString OutputExtension(const QString &convertMode);

// Lower-case file extension the converter writes in image mode for an ImageFormat value:
// png, jpg, gif, bmp or tif.
QString ImageFileExtension(const QString &imageFormat);

// The folder an input's output goes to, ending with the separator: the input's own folder, or
// OutputFolder. With KeepFolderStructure, a file added through a folder (`root`: the folder it
// was added under; empty for a file added by itself) goes to
// OutputFolder/<root's name>/<the input's folder below root>/. Throws Error "No output folder
// is set." when output goes to an empty OutputFolder.
QString OutputFolderFor(const QString &inputPath, const QString &root, const Settings &settings);

// The output path for one input, in OutputFolderFor's folder. Throws Error when no name can be
// formed: "No output folder is set." or when every numbered name up to 32767 is taken. A name is
// taken by anything there, of any kind (file, folder, link, also a broken one). In image mode a
// candidate is taken when <base>.IMAGE, <base>.<ext> or any page file <base>-<n>.<ext> exists.
// `reserved` (optional) names candidates that count as taken although no file exists yet:
// outputs of conversions still running in the same run.
QString MakeOutputFileName(const QString &inputPath, const QString &extension,
                           const Settings &settings,
                           const std::function<bool(const QString &path)> &reserved = {},
                           const QString &root = {});

} // namespace core
