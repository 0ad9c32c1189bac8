#pragma once
#include <QIcon>
#include <QString>

// The pictures of the list's status column: waiting, converted, failed.
QIcon StatusPicture(int status);
QString StatusText(int status);
