#pragma once
#include <QString>

class QWidget;

// The message as the error box shows it: a "." is added when the last character sorts after ".".
QString ErrorBoxText(const QString &message);

// The standard error box: the message, the application title as caption, stop icon, OK.
void ShowErrorBox(QWidget *parent, const QString &message);
