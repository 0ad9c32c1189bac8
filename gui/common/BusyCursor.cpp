#include "common/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int depth = 0;
}

void BeginBusyCursor()
{
    ++depth;
    // One override per begin keeps Qt's own override stack in step with the depth.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void EndBusyCursor()
{
    if (depth <= 0)
        return;
    --depth;
    QGuiApplication::restoreOverrideCursor();
}

int BusyCursorDepth()
{
    return depth;
}
