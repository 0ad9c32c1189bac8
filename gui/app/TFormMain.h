#pragma once
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

class BatchRun;
class ConversionListModel;
class FolderFinder;
class QAction;
class QMimeData;
class QTableView;
class QUrl;

namespace Ui {
class TFormMain;
}

// The main window: tool bar, conversion list, status bar, menus and the command set.
class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget *parent = nullptr);
    ~TFormMain() override;

    ConversionListModel *list() const { return m_list; }
    QTableView *grid() const;
    BatchRun *batchRun() const { return m_batchRun; }
    QAction *command(const QString &objectName) const;

    // Reads the branding file into the Branding record, sets caption and skin, and shows the
    // conversion commands the branding offers. Switched-off formats are hidden and disabled.
    void ApplyBranding();
    // The enabling rule and the item counts; re-run whenever one of their inputs changes.
    void UpdateActions();

    void AddFile(const QString &path);
    void AddFileList(const QStringList &paths);
    // Searches the folder and everything below it; returns when the search has ended.
    void AddFolder(const QString &folder);
    void SelectRowClamped(int row);
    int selectedRow() const;
    void setSelectedRow(int row);

    bool isBusy() const { return FBusy; }
    bool clipboardLacksFiles() const { return FClipboardLacksFiles; }
    // The folder search stops at its next step (Esc does this while a search runs).
    void RequestStopSearch();
    // What a drop of these local paths adds: folders searched first, then the PDF files.
    // Refused (false) while a search runs.
    bool DropFiles(const QStringList &paths);
    QString statusSearchText() const;
    QString statusCountText() const;
    FolderFinder *activeFinder() const { return FActiveFinder; }

    // Asked before Remove and Remove All when PromptRemove is on; true means Yes.
    std::function<bool(const QString &question)> confirm;

public slots:
    void acAddFilesExecute();
    void acAddFolderExecute();
    void actPasteExecute();
    void acRemoveExecute();
    void acRemoveAllExecute();
    void acMoveUpExecute();
    void acMoveDownExecute();
    void acOpenSelectFileFolderExecute();
    void acOpenOutputFolderExecute();
    void acOptionsExecute();
    void actPDFtoWordExecute();
    void actPDFtoExcelExecute();
    void actPDFtoHTMLExecute();
    void actPDFtoImageExecute();
    void actPDFtoTIFFExecute();
    void StartConversion();
    void actHelpContentExecute();
    void actHomePageExecute();
    void actCheckforUpdatesExecute();
    void actContactSupportExecute();
    void actMoreFreeToolsExecute();
    void actAboutExecute();
    void NextGridDblClick();
    void WMStartup();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateCommands();
    void RunCreationSequence();
    void LoadWindowPlacement(const QString &section);
    void SaveWindowPlacement(const QString &section);
    void UpdateImageCommandText();
    void ClipboardChanged();
    bool ClipboardLacksFiles() const;
    bool AcceptsDrop(const QMimeData *mime) const;
    void SetBusy(bool busy);
    void SetSearchText(const QString &text);
    void RunGuarded(const std::function<void()> &handler);
    void StartMode(const QString &mode);

    Ui::TFormMain *ui;
    ConversionListModel *m_list = nullptr;
    BatchRun *m_batchRun = nullptr;
    QString m_openDialogFileName;   // name the file dialog presets next time

    bool FBusy = false;
    bool FClipboardLacksFiles = true;
    FolderFinder *FActiveFinder = nullptr;
    FolderFinder *m_finder = nullptr;
    bool m_settingsLoaded = false;
};
