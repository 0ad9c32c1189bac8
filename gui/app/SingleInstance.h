#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

// One window per settings file: the first start owns a name on the session bus, and a later
// start hands the files it was given to that window instead of opening a second one, which
// would write the same settings file at its close.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pdfbatch.PdfBatch")
public:
    // `settingsKey`: SingleInstanceKey.
    explicit SingleInstance(const QString &settingsKey, QObject *parent = nullptr);

    // True when a running window took the files, so this start ends. False when this start
    // owns the name now, or there is no session bus (each start then opens its window).
    bool handOver(const QStringList &files);

    QString serviceName() const { return m_service; }

public slots:
    // Called over the bus by a later start, with absolute paths.
    Q_SCRIPTABLE void Open(const QStringList &paths);

signals:
    void filesOpened(const QStringList &paths);

private:
    QString m_service;
};

// What tells the windows apart: the user's application-data folder and the application title,
// which together name the settings file.
QString SingleInstanceKey(const QString &title);

// The files named on the command line as absolute paths (file URLs taken as paths), relative
// ones against `workingFolder`.
QStringList StartupPaths(const QStringList &arguments, const QString &workingFolder);
