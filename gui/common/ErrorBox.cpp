/*
 * Turns a message into a modal error box, ending it with a dot when its last character sorts after
 * one: "Disk full" becomes "Disk full.", while a final ")" stays as it is.
 */
#include "common/ErrorBox.h"

#include "core/Globals.h"

#include <QMessageBox>

QString ErrorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ShowErrorBox(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, core::ApplicationTitle(), ErrorBoxText(message),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setTextFormat(Qt::PlainText);   // messages hold paths, which may look like markup
    box.exec();
}
