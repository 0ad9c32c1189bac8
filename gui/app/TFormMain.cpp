#include "app/TFormMain.h"
#include "ui_TFormMain.h"

#include "about/TFormAbout.h"
#include "app/Artwork.h"
#include "app/BusyCursor.h"
#include "app/ErrorBox.h"
#include "app/ShellServices.h"
#include "app/Skin.h"
#include "convert/BatchRun.h"
#include "core/Branding.h"
#include "core/Error.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/PathUtils.h"
#include "core/Settings.h"
#include "core/WindowPlacement.h"
#include "list/BrowseForFolder.h"
#include "list/ClipboardFiles.h"
#include "list/ConversionListModel.h"
#include "core/FolderFinder.h"
#include "settings/TFormOptions.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>

namespace {

const QSize kDesignedSize(932, 604);

struct CommandImageIndex {
    const char *name;
    int image;
};
const CommandImageIndex kImages[] = {
    {"acAddFiles", 0}, {"acAddFolder", 1}, {"actPaste", 2}, {"acRemove", 5}, {"acRemoveAll", 6},
    {"acMoveUp", 3}, {"acMoveDown", 4}, {"acOpenSelectFileFolder", 7}, {"acOpenOutputFolder", 8},
    {"acOptions", 9}, {"actPDFtoWord", 10}, {"actPDFtoExcel", 11}, {"actPDFtoHTML", 12},
    {"actPDFtoImage", 13}, {"actPDFtoTIFF", 14}, {"actHelpContent", 16}, {"actHomePage", 17},
    {"actCheckforUpdates", 19}, {"actContactSupport", 20}, {"actMoreFreeTools", 21}, {"actAbout", 18},
};

QString SettingsFilePath()
{
    return core::AddTrailingBackslash(core::DataFolder()) + core::SettingsFileName(core::ApplicationTitle());
}

// Context menus show no images; the main menu does.
void HideImagesWhileOpen(QMenu *menu)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction *a : menu->actions())
            a->setIconVisibleInMenu(false);
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction *a : menu->actions())
            a->setIconVisibleInMenu(true);
    });
}

} // namespace

TFormMain::TFormMain(QWidget *parent) : QMainWindow(parent), ui(new Ui::TFormMain)
{
    ui->setupUi(this);
    m_list = new ConversionListModel(this);
    ui->NextGrid->setModel(m_list);
    ui->NextGrid->setUpColumns();
    m_finder = new FolderFinder(this);
    m_finder->setObjectName(QStringLiteral("DIWildFileFinder"));
    confirm = [this](const QString &question) {
        return QMessageBox::question(this, core::ApplicationTitle(), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    CreateCommands();

    try {
        RunCreationSequence();
    } catch (const core::Error &e) {
        ShowErrorBox(this, e.message());
    } catch (const std::exception &e) {
        ShowErrorBox(this, QString::fromLocal8Bit(e.what()));
    }

    // The batch run and its hidden progress window live as long as the main window.
    m_batchRun = new BatchRun(this, m_list, this);
    UpdateActions();
}

TFormMain::~TFormMain()
{
    delete ui;
}

QTableView *TFormMain::grid() const
{
    return ui->NextGrid;
}

QAction *TFormMain::command(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void TFormMain::CreateCommands()
{
    for (const CommandImageIndex &c : kImages)
        if (QAction *a = command(QString::fromLatin1(c.name)))
            a->setIcon(CommandImage(c.image));
    for (QAction *a : findChildren<QAction *>())
        a->setShortcutContext(Qt::WindowShortcut);
    ui->acExit->setMenuRole(QAction::QuitRole);

    const struct {
        QToolButton *button;
        QAction *action;
    } bindings[] = {
        {ui->btnAddFiles, ui->acAddFiles}, {ui->btnAddFolder, ui->acAddFolder}, {ui->btnPaste, ui->actPaste},
        {ui->btnRemove, ui->acRemove}, {ui->btnRemoveAll, ui->acRemoveAll}, {ui->btnOptions, ui->acOptions},
        {ui->btnPDFtoWord, ui->actPDFtoWord}, {ui->btnPDFtoExcel, ui->actPDFtoExcel},
        {ui->btnPDFtoHTML, ui->actPDFtoHTML}, {ui->btnPDFtoImage, ui->actPDFtoImage},
        {ui->btnPDFtoTIFF, ui->actPDFtoTIFF},
    };
    for (const auto &b : bindings)
        b.button->setDefaultAction(b.action);
    ui->btnConvertTo->setIcon(CommandImage(15));
    // A narrow window clips the tool bar instead of refusing to shrink.
    ui->sPanelTop->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    // Every command runs under one guard: an error is shown and the program goes on.
    const struct {
        QAction *action;
        void (TFormMain::*handler)();
    } handlers[] = {
        {ui->acAddFiles, &TFormMain::acAddFilesExecute}, {ui->acAddFolder, &TFormMain::acAddFolderExecute},
        {ui->actPaste, &TFormMain::actPasteExecute}, {ui->acRemove, &TFormMain::acRemoveExecute},
        {ui->acRemoveAll, &TFormMain::acRemoveAllExecute}, {ui->acMoveUp, &TFormMain::acMoveUpExecute},
        {ui->acMoveDown, &TFormMain::acMoveDownExecute},
        {ui->acOpenSelectFileFolder, &TFormMain::acOpenSelectFileFolderExecute},
        {ui->acOpenOutputFolder, &TFormMain::acOpenOutputFolderExecute},
        {ui->acOptions, &TFormMain::acOptionsExecute}, {ui->actPDFtoWord, &TFormMain::actPDFtoWordExecute},
        {ui->actPDFtoExcel, &TFormMain::actPDFtoExcelExecute}, {ui->actPDFtoHTML, &TFormMain::actPDFtoHTMLExecute},
        {ui->actPDFtoImage, &TFormMain::actPDFtoImageExecute}, {ui->actPDFtoTIFF, &TFormMain::actPDFtoTIFFExecute},
        {ui->actHelpContent, &TFormMain::actHelpContentExecute}, {ui->actHomePage, &TFormMain::actHomePageExecute},
        {ui->actCheckforUpdates, &TFormMain::actCheckforUpdatesExecute},
        {ui->actContactSupport, &TFormMain::actContactSupportExecute},
        {ui->actMoreFreeTools, &TFormMain::actMoreFreeToolsExecute}, {ui->actAbout, &TFormMain::actAboutExecute},
    };
    for (const auto &h : handlers) {
        auto handler = h.handler;
        connect(h.action, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    }
    connect(ui->acExit, &QAction::triggered, this, &QWidget::close);

    // Tools menu: the five conversion entries, each mirroring its command.
    const struct {
        const char *name;
        QAction *action;
    } toolsEntries[] = {
        {"menuPDFtoWord", ui->actPDFtoWord}, {"menuPDFToExcel", ui->actPDFtoExcel},
        {"menuPDFToHTML", ui->actPDFtoHTML}, {"menuPDFToImage", ui->actPDFtoImage},
        {"menuPDFToMultipageTIFF", ui->actPDFtoTIFF},
    };
    for (const auto &e : toolsEntries) {
        auto *entry = new QAction(this);
        entry->setObjectName(QString::fromLatin1(e.name));
        QAction *cmd = e.action;
        auto mirror = [entry, cmd] {
            entry->setText(cmd->text());
            entry->setToolTip(cmd->toolTip());
            entry->setIcon(cmd->icon());
            entry->setEnabled(cmd->isEnabled());
            entry->setShortcut(cmd->shortcut());
        };
        mirror();
        // The command's own shortcut is the one that fires; the entry only shows it.
        entry->setShortcutContext(Qt::WidgetShortcut);
        connect(cmd, &QAction::changed, entry, mirror);
        connect(entry, &QAction::triggered, cmd, &QAction::trigger);
        ui->menuTools->addAction(entry);
    }

    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu"));
    popup->addActions({ui->acAddFiles, ui->acAddFolder});
    popup->addSeparator();
    popup->addAction(ui->actPaste);
    popup->addSeparator();
    popup->addActions({ui->acRemove, ui->acRemoveAll});
    popup->addSeparator();
    popup->addActions({ui->acOpenSelectFileFolder, ui->acOpenOutputFolder});
    popup->addSeparator();
    popup->addAction(ui->acOptions);
    HideImagesWhileOpen(popup);
    connect(ui->NextGrid, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &pos) { popup->popup(ui->NextGrid->viewport()->mapToGlobal(pos)); });

    auto *convertMenu = new QMenu(this);
    convertMenu->setObjectName(QStringLiteral("PopupMenuConvert"));
    convertMenu->addActions({ui->actPDFtoWord, ui->actPDFtoExcel, ui->actPDFtoHTML, ui->actPDFtoImage, ui->actPDFtoTIFF});
    HideImagesWhileOpen(convertMenu);
    ui->btnConvertTo->setMenu(convertMenu);
    ui->btnConvertTo->setPopupMode(QToolButton::InstantPopup);

    // Status bar: panel 0 the folder search, panel 1 the item counts.
    auto *panel0 = new QLabel(this);
    panel0->setObjectName(QStringLiteral("StatusPanel0"));
    panel0->setFixedWidth(300);
    auto *panel1 = new QLabel(QStringLiteral("0 items, 0 items currently selected"), this);
    panel1->setObjectName(QStringLiteral("StatusPanel1"));
    panel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui->sStatusBar->addWidget(panel0);
    ui->sStatusBar->addWidget(panel1, 1);

    // The enabling rule follows every change of its inputs.
    connect(m_list, &QAbstractItemModel::rowsInserted, this, &TFormMain::UpdateActions);
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, &TFormMain::UpdateActions);
    connect(m_list, &QAbstractItemModel::rowsMoved, this, &TFormMain::UpdateActions);
    connect(m_list, &QAbstractItemModel::modelReset, this, &TFormMain::UpdateActions);
    connect(m_list, &QAbstractItemModel::layoutChanged, this, &TFormMain::UpdateActions);
    connect(ui->NextGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFormMain::UpdateActions);
    connect(ui->NextGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFormMain::UpdateActions);

    ui->NextGrid->viewport()->installEventFilter(this);
    ui->NextGrid->acceptsExternalDrop = [this](const QMimeData *mime) { return AcceptsDrop(mime); };
    ui->NextGrid->externalDrop = [this](const QMimeData *mime) {
        RunGuarded([this, mime] { DropFiles(FileListFromMime(mime)); });
    };
}

void TFormMain::RunCreationSequence()
{
    ApplyBranding();

    // The window takes the menu font; the list keeps its own size and takes only the face.
    const QFont menuFont = QApplication::font("QMenu");
    setFont(menuFont);
    QFont listFont = ui->NextGrid->font();
    listFont.setFamily(menuFont.family());
    listFont.setPixelSize(12);
    ui->NextGrid->setFont(listFont);

    core::DataFolder() = core::SetUpDataFolder(core::ApplicationTitle());
    core::AppSettings() = core::DefaultSettings(core::GetShellFolder(QStringLiteral("Personal")));
    m_settingsLoaded = true;
    if (!core::LoadSettings(core::AppSettings(), SettingsFilePath())) {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const QRect outer = core::FirstRunGeometry(core::AppBranding().formatsOffered(), kDesignedSize, screen);
        move(outer.topLeft());
        resize(outer.size());
    }
    LoadWindowPlacement(QStringLiteral("Form"));
    UpdateImageCommandText();
    FBusy = false;
    setAcceptDrops(true);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TFormMain::ClipboardChanged);
    FClipboardLacksFiles = ClipboardLacksFiles();
    QMetaObject::invokeMethod(this, &TFormMain::WMStartup, Qt::QueuedConnection);
}

void TFormMain::ApplyBranding()
{
    setWindowTitle(core::ApplicationTitle());
    const QString path = core::AddTrailingBackslash(core::ProgramFolder()) + QStringLiteral("PDF.dll");
    core::AppBranding() = core::BrandingFrom(core::ReadBrandingFile(path));
    const core::Branding &b = core::AppBranding();
    ApplySkin(b.Skin);

    const struct {
        bool on;
        QAction *action;
        QToolButton *button;
        const char *entry;
    } formats[] = {
        {b.ToWord, ui->actPDFtoWord, ui->btnPDFtoWord, "menuPDFtoWord"},
        {b.ToExcel, ui->actPDFtoExcel, ui->btnPDFtoExcel, "menuPDFToExcel"},
        {b.ToHTML, ui->actPDFtoHTML, ui->btnPDFtoHTML, "menuPDFToHTML"},
        {b.ToImage, ui->actPDFtoImage, ui->btnPDFtoImage, "menuPDFToImage"},
        {b.ToTIFF, ui->actPDFtoTIFF, ui->btnPDFtoTIFF, "menuPDFToMultipageTIFF"},
    };
    const bool all = b.formatsOffered() == 5;
    ui->btnConvertTo->setVisible(all);
    for (const auto &f : formats) {
        f.button->setVisible(!all && f.on);
        f.action->setVisible(f.on);
        if (QAction *entry = command(QString::fromLatin1(f.entry)))
            entry->setVisible(f.on);
    }
    ui->btnConvertTo->setToolTip(
        tr("Convert every file in the list to Word, Excel, HTML, page images or multipage TIFF"));
    // A divider before the conversion buttons only when one of them shows.
    ui->spliter3->setVisible(b.formatsOffered() > 0);
    UpdateActions();
}

void TFormMain::UpdateImageCommandText()
{
    const QString text = QStringLiteral("PDF To %1").arg(core::AppSettings().ImageFormat);
    ui->actPDFtoImage->setText(text);
    ui->actPDFtoImage->setToolTip(text);
}

int TFormMain::selectedRow() const
{
    // The view makes a row current without marking it when it takes the keyboard focus, and
    // keeps it current after a click on empty space; commands must not act on a row that
    // does not look selected.
    const QModelIndex current = ui->NextGrid->currentIndex();
    if (!current.isValid() || !ui->NextGrid->selectionModel()->isRowSelected(current.row(), {}))
        return -1;
    return current.row();
}

void TFormMain::setSelectedRow(int row)
{
    if (row < -1 || row >= m_list->rowCount() || m_list->rowCount() == 0)
        return;
    QItemSelectionModel *sel = ui->NextGrid->selectionModel();
    if (row == -1) {
        sel->clear();
        return;
    }
    sel->setCurrentIndex(m_list->index(row, ConversionListModel::ColFileName),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->NextGrid->scrollTo(m_list->index(row, ConversionListModel::ColFileName));
}

void TFormMain::SelectRowClamped(int row)
{
    if (m_list->rowCount() == 0) {
        ui->NextGrid->selectionModel()->clear();
        UpdateActions();
        return;
    }
    setSelectedRow(std::min(row, m_list->rowCount() - 1));
}

QString TFormMain::statusSearchText() const
{
    return findChild<QLabel *>(QStringLiteral("StatusPanel0"))->text();
}

QString TFormMain::statusCountText() const
{
    return findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text();
}

void TFormMain::UpdateActions()
{
    if (!ui->NextGrid->selectionModel())
        return;
    const bool B = FBusy;
    const int n = m_list->rowCount();
    const int s = selectedRow();
    const int k = int(ui->NextGrid->selectionModel()->selectedRows().size());
    const core::Branding &b = core::AppBranding();

    ui->acAddFiles->setEnabled(!B);
    ui->acAddFolder->setEnabled(!B);
    ui->acOptions->setEnabled(!B);
    ui->actPaste->setEnabled(!FClipboardLacksFiles && !B);
    ui->acRemove->setEnabled(s >= 0 && !B);
    ui->acOpenSelectFileFolder->setEnabled(s >= 0 && !B);
    ui->acOpenOutputFolder->setEnabled(s >= 0 && !B);
    ui->acRemoveAll->setEnabled(n > 0 && !B);
    // A format the branding switches off stays off, so its function key does nothing.
    ui->actPDFtoWord->setEnabled(n > 0 && !B && b.ToWord);
    ui->actPDFtoExcel->setEnabled(n > 0 && !B && b.ToExcel);
    ui->actPDFtoHTML->setEnabled(n > 0 && !B && b.ToHTML);
    ui->actPDFtoImage->setEnabled(n > 0 && !B && b.ToImage);
    ui->actPDFtoTIFF->setEnabled(n > 0 && !B && b.ToTIFF);
    // btnConvertTo follows no command: it always opens its menu, whose entries follow theirs.
    ui->acMoveUp->setEnabled(s >= 1 && !B);
    ui->acMoveDown->setEnabled(s >= 0 && s < n - 1 && !B);

    if (auto *panel1 = findChild<QLabel *>(QStringLiteral("StatusPanel1")))
        panel1->setText(QStringLiteral("%1 items, %2 items currently selected").arg(n).arg(k));
}

void TFormMain::RunGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const core::Error &e) {
        ShowErrorBox(this, e.message());
    } catch (const std::exception &e) {
        ShowErrorBox(this, QString::fromLocal8Bit(e.what()));
    }
}

// ---- adding files

void TFormMain::AddFile(const QString &path)
{
    m_list->AddFile(path);
}

void TFormMain::AddFileList(const QStringList &paths)
{
    m_list->AddFileList(paths);
}

void TFormMain::SetBusy(bool busy)
{
    FBusy = busy;
    UpdateActions();
}

void TFormMain::SetSearchText(const QString &text)
{
    if (auto *panel0 = findChild<QLabel *>(QStringLiteral("StatusPanel0")))
        panel0->setText(text);
}

void TFormMain::AddFolder(const QString &folder)
{
    FActiveFinder = m_finder;
    SetSearchText(QStringLiteral("Searching path... - Press ESC to cancel (") + folder + QStringLiteral(")"));
    SetBusy(true);
    m_list->setDeferred(true);
    qApp->installEventFilter(this);

    // Whatever happens inside, the search ends with "Complete." and the commands back on.
    struct Ending {
        TFormMain *form;
        ~Ending()
        {
            qApp->removeEventFilter(form);
            form->m_list->setDeferred(false);
            form->SetSearchText(QStringLiteral("Complete."));
            form->SetBusy(false);
        }
    } ending{this};

    FActiveFinder->onMatch = [this](const ListedFile &file) { m_list->AddFile(file); };
    FActiveFinder->onProgress = [this] {
        m_list->flushPending();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);   // show the search text
    FActiveFinder->search(folder);
}

void TFormMain::RequestStopSearch()
{
    if (FBusy && FActiveFinder)
        FActiveFinder->requestStop();
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && FBusy) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (key->key() == Qt::Key_Escape && widget && widget->window() == this) {
            RequestStopSearch();
            return true;
        }
    }
    if (watched == ui->NextGrid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        RunGuarded([this] { NextGridDblClick(); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::acAddFilesExecute()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("PDF Files (*.pdf)"), QStringLiteral("All Files (*)")});
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDirectory(core::AppSettings().LastOpenDir);
    if (!m_openDialogFileName.isEmpty())
        dialog.selectFile(m_openDialogFileName);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return;

    BusyCursorScope busy;
    AddFileList(files);
    m_openDialogFileName = files.size() > 1 ? QString() : core::ExtractFileName(files.first());
    core::AppSettings().LastOpenDir = core::ExtractFileDir(files.first());
}

void TFormMain::acAddFolderExecute()
{
    QString path = core::AppSettings().AddFolderPath;
    if (!BrowseForFolder(this, path, QStringLiteral("Select the folder you want to add to the Convert List: ")))
        return;
    AddFolder(path);
    core::AppSettings().AddFolderPath = path;
}

bool TFormMain::AcceptsDrop(const QMimeData *mime) const
{
    return !FBusy && mime && !FileListFromMime(mime).isEmpty();
}

bool TFormMain::DropFiles(const QStringList &paths)
{
    // A drop while a search runs would restart the one finder under it.
    if (FBusy)
        return false;
    BusyCursorScope busy;
    QStringList files;
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir())
            AddFolder(path);
        else if (core::IsPdfExtension(core::ExtractFileExt(path)))
            files.append(path);
    }
    AddFileList(files);
    return true;
}

void TFormMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (AcceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFormMain::dragMoveEvent(QDragMoveEvent *event)
{
    if (AcceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFormMain::dropEvent(QDropEvent *event)
{
    if (!AcceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QStringList paths = FileListFromMime(event->mimeData());
    RunGuarded([this, paths] { DropFiles(paths); });
}

void TFormMain::actPasteExecute()
{
    // Copied first: the clipboard may change while a folder search lets events run.
    const QStringList paths = FileListFromMime(QGuiApplication::clipboard()->mimeData());
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir())
            AddFolder(path);
        else
            AddFile(path);
    }
}

bool TFormMain::ClipboardLacksFiles() const
{
    return !MimeHasUsableFiles(QGuiApplication::clipboard()->mimeData());
}

void TFormMain::ClipboardChanged()
{
    FClipboardLacksFiles = ClipboardLacksFiles();
    UpdateActions();
}

// ---- list commands

void TFormMain::acRemoveExecute()
{
    const int s = selectedRow();
    if (s < 0)
        return;
    if (core::AppSettings().PromptRemove && !confirm(QStringLiteral("Are you sure?")))
        return;
    m_list->removeRowAt(s);
    SelectRowClamped(s);
}

void TFormMain::acRemoveAllExecute()
{
    if (core::AppSettings().PromptRemove && !confirm(QStringLiteral("Are you sure?")))
        return;
    m_list->clear();
}

void TFormMain::acMoveUpExecute()
{
    const int s = selectedRow();
    if (s < 1)
        return;
    m_list->moveRowTo(s, s - 1);
    setSelectedRow(s - 1);
}

void TFormMain::acMoveDownExecute()
{
    const int s = selectedRow();
    if (s < 0 || s + 1 >= m_list->rowCount())
        return;
    m_list->moveRowTo(s, s + 1);
    setSelectedRow(s + 1);
}

void TFormMain::acOpenSelectFileFolderExecute()
{
    const int s = selectedRow();
    if (s < 0)
        return;
    BusyCursorScope busy;
    ShowInFileManager(m_list->filePath(s));
}

void TFormMain::acOpenOutputFolderExecute()
{
    const int s = selectedRow();
    if (s < 0)
        return;
    const core::Settings &settings = core::AppSettings();
    const QString folder = settings.OutputSameAsInput ? core::AddTrailingBackslash(m_list->folder(s))
                                                      : settings.OutputFolder;
    BusyCursorScope busy;
    OpenFolder(folder);
}

void TFormMain::NextGridDblClick()
{
    if (m_list->rowCount() == 0)
        acAddFilesExecute();
    else
        acOpenSelectFileFolderExecute();
}

// ---- options, conversions, help

void TFormMain::acOptionsExecute()
{
    if (!TFormOptions::execute(this))
        return;
    const QString format = core::AppSettings().ImageFormat;
    ui->actPDFtoImage->setText(QStringLiteral("PDF to &%1").arg(format));
    ui->actPDFtoImage->setToolTip(QStringLiteral("PDF to %1").arg(format));
}

void TFormMain::StartMode(const QString &mode)
{
    core::ConvertMode() = mode;
    StartConversion();
}

void TFormMain::actPDFtoWordExecute() { StartMode(QStringLiteral("WORD")); }
void TFormMain::actPDFtoExcelExecute() { StartMode(QStringLiteral("EXCEL")); }
void TFormMain::actPDFtoHTMLExecute() { StartMode(QStringLiteral("HTML")); }
void TFormMain::actPDFtoImageExecute() { StartMode(QStringLiteral("IMAGE")); }
void TFormMain::actPDFtoTIFFExecute() { StartMode(QStringLiteral("MultipageTIFF")); }

void TFormMain::StartConversion()
{
    if (m_batchRun && !m_batchRun->isRunning())
        m_batchRun->StartConversion();
}

void TFormMain::actHelpContentExecute() { ShellOpen(core::AppBranding().HelpContectLink); }
void TFormMain::actHomePageExecute() { ShellOpen(core::AppBranding().HelpHomePageLink); }
void TFormMain::actCheckforUpdatesExecute() { ShellOpen(core::AppBranding().HelpCheckForUpdatesLink); }
void TFormMain::actContactSupportExecute() { ShellOpen(core::AppBranding().HelpSupportLink); }
void TFormMain::actMoreFreeToolsExecute() { ShellOpen(core::AppBranding().HelpMoreFreeToolsLink); }
void TFormMain::actAboutExecute() { TFormAbout::execute(this); }

// ---- start-up and shut-down

void TFormMain::WMStartup()
{
    show();
    raise();
    activateWindow();
    LaunchDetached(core::AddTrailingBackslash(core::ProgramFolder()) + QStringLiteral("tarvek.exe"));
}

void TFormMain::LoadWindowPlacement(const QString &section)
{
    const core::IniFile file(SettingsFilePath());
    const QRect outer = frameGeometry();
    core::Placement p{outer.x(), outer.y(), outer.width(), outer.height(), false};
    p = core::ReadPlacement(file, section, p);
    p = core::ClampPlacement(p, QGuiApplication::primaryScreen()->geometry().size());
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    move(p.x, p.y);
    resize(p.width - frameExtra.width(), p.height - frameExtra.height());
    setWindowState(p.maximized ? Qt::WindowMaximized : Qt::WindowNoState);
}

void TFormMain::SaveWindowPlacement(const QString &section)
{
    core::IniFile file(SettingsFilePath());
    const QRect outer = frameGeometry();
    core::WritePlacement(file, section,
                         {outer.x(), outer.y(), outer.width(), outer.height(), isMaximized()});
    file.save();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    RequestStopSearch();
    // Settings that were never loaded are not written over the user's file.
    if (m_settingsLoaded) {
        try {
            core::SaveSettings(core::AppSettings(), SettingsFilePath());
            SaveWindowPlacement(QStringLiteral("Form"));
        } catch (const core::Error &e) {
            QMessageBox box(QMessageBox::Critical, core::ApplicationTitle(), ErrorBoxText(e.message()),
                            QMessageBox::Ok, this);
            box.exec();
        }
    }
    event->accept();
}
