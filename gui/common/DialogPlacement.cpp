#include "common/DialogPlacement.h"

#include "core/WindowPlacement.h"

#include <QDialog>

void FitAndCentre(QDialog *dialog)
{
    // The designed size is the .ui file's minimum size, kept from the first call.
    if (!dialog->property("designedSize").isValid())
        dialog->setProperty("designedSize", dialog->minimumSize());
    const QSize designed = dialog->property("designedSize").toSize();
    dialog->setMinimumSize(0, 0);
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dialog->adjustSize();
    dialog->setFixedSize(dialog->size().expandedTo(designed));
    if (QWidget *owner = dialog->parentWidget())
        dialog->move(core::CentredOver(owner->window()->frameGeometry(), dialog->frameGeometry().size()));
}
