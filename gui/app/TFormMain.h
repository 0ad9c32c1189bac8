#pragma once
#include "core/WindowPlacement.h"

#include <QMainWindow>
#include <QString>
#include <memory>

class BatchRun;
class CommandTable;
class ConversionListModel;
class FileAdder;
class ListCommands;
class QAction;
class QLabel;
class QTableView;

namespace Ui {
class TFormMain;
}

// The main window: tool bar, conversion list, status bar and menus; its start-up, placement
// and shut-down. The commands live in the CommandTable, adding files in the FileAdder, and
// the rule that enables the commands in core.
class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget *parent = nullptr);
    ~TFormMain() override;

    ConversionListModel *list() const { return m_list; }
    QTableView *grid() const;
    BatchRun *batchRun() const { return m_batchRun; }
    FileAdder *adder() const { return m_adder; }
    QAction *command(const QString &objectName) const;

    // The current row when it is also marked, else -1: list commands act on it only.
    int selectedRow() const;
    void setSelectedRow(int row);
    QString statusSearchText() const;
    QString statusCountText() const;

    ListCommands *listCommands() const { return m_listCommands; }

    // Files named at start or handed over by a later start: added as a drop adds them (folders
    // searched), once no folder search or run is going on; the window comes to the front.
    void openFiles(const QStringList &paths);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void connectCommands();
    void runCreationSequence();
    void applyBranding();
    void updateCommands();
    void startUp();

    void loadWindowPlacement(const QString &section);
    void saveWindowPlacement(const QString &section);
    core::Placement firstRunPlacement() const;
    void place(core::Placement placement);
    QSize placeOuterBox(core::Placement placement);
    void fitFrame();

    void showOptions();
    void startRun(const QString &mode);
    void showResults();
    void openOnDoubleClick();
    void addPendingFiles();

    std::unique_ptr<Ui::TFormMain> m_ui;
    ConversionListModel *m_list = nullptr;
    CommandTable *m_commands = nullptr;
    FileAdder *m_adder = nullptr;
    ListCommands *m_listCommands = nullptr;
    BatchRun *m_batchRun = nullptr;
    QLabel *m_searchPanel = nullptr;
    QLabel *m_countPanel = nullptr;
    bool m_settingsLoaded = false;
    // The outer size asked for before the window manager framed the window: once the frame
    // is known the inner size is set so that the outer box is exactly this.
    QPoint m_outerPos;
    QSize m_outerSize;
    bool m_fitFramePending = false;
    QSize m_innerSize;   // the inner size last asked for
    bool m_firstRun = false;   // no settings file at start: centred at the first-run width
    QStringList m_pendingFiles;
};
