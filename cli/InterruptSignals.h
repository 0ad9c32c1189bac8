#pragma once
#include <QObject>

class QSocketNotifier;

// Ctrl+C, SIGTERM and SIGHUP delivered to the event loop as interrupted(). The handlers only set
// a flag and write to a pipe, the two things a signal handler may safely do; that pipe and flag
// are the process's own, so there is one object of this class at a time.
class InterruptSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; throws core::Error when the pipe cannot be made.
    explicit InterruptSignals(QObject *parent = nullptr);
    // Restores the default handlers.
    ~InterruptSignals() override;

    // True once a signal has arrived, for work done before the event loop runs.
    static bool arrived();

signals:
    void interrupted();

private:
    QSocketNotifier *m_notifier = nullptr;
};
