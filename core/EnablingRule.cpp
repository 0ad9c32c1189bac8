/*
 * Builds a fresh map from one snapshot of the window's state and keeps nothing between calls. A
 * busy search turns off every command but the fixed group at the end; the other conditions only
 * narrow that further.
 */
#include "EnablingRule.h"

namespace core {

QHash<QString, bool> EnabledCommands(const CommandInputs &in)
{
    const bool idle = !in.busy;
    const int n = in.rows;
    const int s = in.current;
    const bool hasRows = n > 0 && idle;
    QHash<QString, bool> on;
    on.insert(QStringLiteral("acAddFiles"), idle);
    on.insert(QStringLiteral("acAddFolder"), idle);
    on.insert(QStringLiteral("acOptions"), idle);
    on.insert(QStringLiteral("actPaste"), in.clipboardHasFiles && idle);
    on.insert(QStringLiteral("acRemove"), s >= 0 && idle);
    on.insert(QStringLiteral("acOpenSelectFileFolder"), s >= 0 && idle);
    on.insert(QStringLiteral("acOpenOutputFolder"), s >= 0 && idle);
    on.insert(QStringLiteral("acRemoveAll"), hasRows);
    on.insert(QStringLiteral("actPDFtoWord"), hasRows && in.formats[0]);
    on.insert(QStringLiteral("actPDFtoExcel"), hasRows && in.formats[1]);
    on.insert(QStringLiteral("actPDFtoHTML"), hasRows && in.formats[2]);
    on.insert(QStringLiteral("actPDFtoImage"), hasRows && in.formats[3]);
    on.insert(QStringLiteral("actPDFtoTIFF"), hasRows && in.formats[4]);
    on.insert(QStringLiteral("acMoveUp"), s >= 1 && idle);
    // With 3 rows, current row 2 fails 2 < 2 and row 1 passes. The test for s >= 0 is needed too,
    // because -1 for no row would pass the second one.
    on.insert(QStringLiteral("acMoveDown"), s >= 0 && s < n - 1 && idle);
    // After a run: its outputs and results.
    on.insert(QStringLiteral("acOpenConvertedFile"), s >= 0 && in.currentConverted && idle);
    on.insert(QStringLiteral("acRemoveConverted"), in.converted > 0 && idle);
    on.insert(QStringLiteral("acShowResults"), in.converted + in.failed > 0 && idle);
    // These ignore busy, so the program can be left while a search runs.
    for (const char *always : {"actHelpContent", "actHomePage", "actCheckforUpdates", "actContactSupport",
                               "actMoreFreeTools", "actAbout", "acExit"})
        on.insert(QString::fromLatin1(always), true);
    return on;
}

QString ItemCountText(int rows, int marked)
{
    return QStringLiteral("%1 items, %2 items currently selected").arg(rows).arg(marked);
}

} // namespace core
