/*
 * Builds the main window, routes each command to the object that carries it out, and keeps the
 * enabled states and status bar in step with the list. The constructor wires signals first, then
 * runs the creation sequence: branding, fonts, settings, placement and a queued start-up. Later
 * changes to the list, selection or file search all funnel into updateCommands, which gathers the
 * inputs afresh and lets the core rule decide. Placement works on outer boxes, frame included, and
 * is corrected once the frame size is known. Closing stops running work before settings and
 * placement are written to the same file.
 */
#include "app/TFormMain.h"
#include "ui_TFormMain.h"

#include "about/TFormAbout.h"
#include "app/CommandTable.h"
#include "common/ErrorBox.h"
#include "common/ShellServices.h"
#include "common/Skin.h"
#include "convert/BatchRun.h"
#include "core/Branding.h"
#include "core/EnablingRule.h"
#include "core/Error.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/PathUtils.h"
#include "core/Settings.h"
#include "list/ClipboardFiles.h"
#include "list/ConversionListModel.h"
#include "list/FileAdder.h"
#include "list/ListCommands.h"
#include "settings/TFormOptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <algorithm>

namespace {

const QSize kDesignedSize(932, 604);

// Worked out at each call, because the data folder is only set during runCreationSequence. A path
// taken earlier would not follow that change.
QString settingsFilePath()
{
    return core::SettingsFilePath(core::DataFolder(), core::ApplicationTitle());
}

} // namespace

TFormMain::TFormMain(QWidget *parent) : QMainWindow(parent), m_ui(std::make_unique<Ui::TFormMain>())
{
    m_ui->setupUi(this);
    // The order matters: setModel creates the selection model that connectCommands listens to, and
    // the adder and list commands need the list. Setting another model on the grid later would
    // leave those selection connections on the old selection model.
    m_list = new ConversionListModel(this);
    m_ui->NextGrid->setModel(m_list);
    m_ui->NextGrid->setUpColumns();
    m_adder = new FileAdder(this, m_list, this);
    m_listCommands = new ListCommands(m_ui->NextGrid, m_list, this);
    m_commands = new CommandTable(this, m_ui.get());
    // Comes before the creation sequence, since applyBranding calls updateCommands, which writes
    // to the count panel made here.
    connectCommands();

    m_commands->runGuarded([this] { runCreationSequence(); });

    // The batch run and its hidden progress window live as long as the main window.
    m_batchRun = new BatchRun(this, m_list, this);
    // Brings the commands up to date with the state the creation sequence left behind.
    updateCommands();
}

// Defined here, where Ui::TFormMain is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TFormMain::~TFormMain() = default;

QTableView *TFormMain::grid() const
{
    return m_ui->NextGrid;
}

QAction *TFormMain::command(const QString &objectName) const
{
    return m_commands->command(objectName);
}

void TFormMain::connectCommands()
{
    CommandTable &c = *m_commands;
    c.onTriggered(QStringLiteral("acAddFiles"), [this] { m_adder->addFilesFromDialog(); });
    c.onTriggered(QStringLiteral("acAddFolder"), [this] { m_adder->addFolderFromPicker(); });
    c.onTriggered(QStringLiteral("actPaste"), [this] { m_adder->paste(); });
    ListCommands *list = m_listCommands;
    c.onTriggered(QStringLiteral("acRemove"), [list] { list->removeCurrentRow(); });
    c.onTriggered(QStringLiteral("acRemoveAll"), [list] { list->removeAllRows(); });
    c.onTriggered(QStringLiteral("acMoveUp"), [list] { list->moveCurrentRow(-1); });
    c.onTriggered(QStringLiteral("acMoveDown"), [list] { list->moveCurrentRow(1); });
    c.onTriggered(QStringLiteral("acOpenSelectFileFolder"), [list] { list->openSourceFolder(); });
    c.onTriggered(QStringLiteral("acOpenOutputFolder"), [list] { list->openOutputFolder(); });
    c.onTriggered(QStringLiteral("acOptions"), [this] { showOptions(); });
    c.onTriggered(QStringLiteral("actPDFtoWord"), [this] { startRun(QStringLiteral("WORD")); });
    c.onTriggered(QStringLiteral("actPDFtoExcel"), [this] { startRun(QStringLiteral("EXCEL")); });
    c.onTriggered(QStringLiteral("actPDFtoHTML"), [this] { startRun(QStringLiteral("HTML")); });
    c.onTriggered(QStringLiteral("actPDFtoImage"), [this] { startRun(QStringLiteral("IMAGE")); });
    c.onTriggered(QStringLiteral("actPDFtoTIFF"), [this] { startRun(QStringLiteral("MultipageTIFF")); });
    // The lambdas refer to the shared branding object itself. applyBranding assigns to that object
    // after these connections are made, so a copy taken here would keep the earlier links.
    const core::Branding &b = core::AppBranding();   // links are read at the moment of the run
    c.onTriggered(QStringLiteral("actHelpContent"), [&b] { ShellOpen(b.HelpContectLink); });
    c.onTriggered(QStringLiteral("actHomePage"), [&b] { ShellOpen(b.HelpHomePageLink); });
    c.onTriggered(QStringLiteral("actCheckforUpdates"), [&b] { ShellOpen(b.HelpCheckForUpdatesLink); });
    c.onTriggered(QStringLiteral("actContactSupport"), [&b] { ShellOpen(b.HelpSupportLink); });
    c.onTriggered(QStringLiteral("actMoreFreeTools"), [&b] { ShellOpen(b.HelpMoreFreeToolsLink); });
    c.onTriggered(QStringLiteral("actAbout"), [this] { TFormAbout::execute(this); });

    // A scroll area reports this position in viewport coordinates, so the viewport, not the grid,
    // maps it to the screen.
    connect(m_ui->NextGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        m_commands->listMenu()->popup(m_ui->NextGrid->viewport()->mapToGlobal(pos));
    });

    // Status bar: panel 0 the folder search, panel 1 the item counts.
    m_searchPanel = new QLabel(this);
    m_searchPanel->setObjectName(QStringLiteral("StatusPanel0"));
    m_searchPanel->setTextFormat(Qt::PlainText);   // shows a folder name
    // A fixed width keeps a long folder name from widening the panel and pushing the counts along.
    m_searchPanel->setFixedWidth(300);
    m_countPanel = new QLabel(core::ItemCountText(0, 0), this);
    m_countPanel->setObjectName(QStringLiteral("StatusPanel1"));
    m_countPanel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ui->sStatusBar->addWidget(m_searchPanel);
    m_ui->sStatusBar->addWidget(m_countPanel, 1);

    // The enabling rule follows every change of its inputs.
    connect(m_list, &QAbstractItemModel::rowsInserted, this, &TFormMain::updateCommands);
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, &TFormMain::updateCommands);
    connect(m_list, &QAbstractItemModel::rowsMoved, this, &TFormMain::updateCommands);
    connect(m_list, &QAbstractItemModel::modelReset, this, &TFormMain::updateCommands);
    connect(m_list, &QAbstractItemModel::layoutChanged, this, &TFormMain::updateCommands);
    // Both selection signals are needed: selectedRow depends on the current row and on whether it
    // is marked, and either can change without the other.
    QItemSelectionModel *selection = m_ui->NextGrid->selectionModel();
    connect(selection, &QItemSelectionModel::currentChanged, this, &TFormMain::updateCommands);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &TFormMain::updateCommands);
    connect(m_listCommands, &ListCommands::selectionCleared, this, &TFormMain::updateCommands);
    connect(m_adder, &FileAdder::busyChanged, this, &TFormMain::updateCommands);
    connect(m_adder, &FileAdder::clipboardChanged, this, &TFormMain::updateCommands);
    connect(m_adder, &FileAdder::searchTextChanged, m_searchPanel, &QLabel::setText);

    // Mouse events of a scroll area arrive at its viewport, so a filter on the grid itself would
    // miss the double-clicks.
    m_ui->NextGrid->viewport()->installEventFilter(this);
    m_ui->NextGrid->acceptsExternalDrop = [this](const QMimeData *mime) { return m_adder->acceptsDrop(mime); };
    // The paths are read out first and captured by value, so the guarded call does not depend on
    // the drag's mime data.
    m_ui->NextGrid->externalDrop = [this](const QMimeData *mime) {
        const QStringList paths = FileListFromMime(mime);
        m_commands->runGuarded([this, paths] { m_adder->dropFiles(paths); });
    };
}

void TFormMain::runCreationSequence()
{
    applyBranding();

    // The window takes the menu font; the list keeps its own size and takes only the face.
    const QFont menuFont = QApplication::font("QMenu");
    // Fonts and tool buttons are settled before any placement, because placement reads the
    // window's minimum size hint.
    setFont(menuFont);
    QFont listFont = m_ui->NextGrid->font();
    listFont.setFamily(menuFont.family());
    listFont.setPixelSize(12);
    m_ui->NextGrid->setFont(listFont);
    m_commands->fitToolButtons();

    // The folder must be set before the first settingsFilePath call below. Defaults go in before
    // LoadSettings, which works on the same settings object.
    core::DataFolder() = core::SetUpDataFolder(core::ApplicationTitle());
    core::AppSettings() = core::DefaultSettings(core::GetShellFolder(QStringLiteral("Personal")));
    m_settingsLoaded = true;
    // A false result from LoadSettings counts as a first run. The window is then centred before
    // loadWindowPlacement, which passes the box it finds as the current placement.
    m_firstRun = !core::LoadSettings(core::AppSettings(), settingsFilePath());
    if (m_firstRun)
        place(firstRunPlacement());
    loadWindowPlacement(QStringLiteral("Form"));
    m_commands->setImageFormat(core::AppSettings().ImageFormat, CommandTable::ImageCaption::AtStart);
    setAcceptDrops(true);
    // Queued, so that startUp waits for the event loop instead of running inside the constructor,
    // where m_batchRun is still null.
    QMetaObject::invokeMethod(this, &TFormMain::startUp, Qt::QueuedConnection);
}

void TFormMain::applyBranding()
{
    setWindowTitle(core::ApplicationTitle());
    const QString path = core::AddTrailingBackslash(core::ProgramFolder()) + QStringLiteral("PDF.dll");
    // Stored before the skin, the format buttons and updateCommands, which all take their values
    // from it.
    core::AppBranding() = core::BrandingFrom(core::ReadBrandingFile(path));
    const core::Branding &b = core::AppBranding();
    ApplySkin(b.Skin);
    // The formats go by position: Word, Excel, HTML, image, TIFF. updateCommands builds the same
    // array, so a change of order must be made in both.
    const bool formats[5] = {b.ToWord, b.ToExcel, b.ToHTML, b.ToImage, b.ToTIFF};
    m_commands->showFormats(formats);
    updateCommands();
}

// Recomputes everything from the present state instead of adjusting it, so it may be called at any
// time and any number of times once the panels exist.
void TFormMain::updateCommands()
{
    QItemSelectionModel *selection = m_ui->NextGrid->selectionModel();
    if (!selection)
        return;
    const core::Branding &b = core::AppBranding();
    core::CommandInputs in;
    in.busy = m_adder->isBusy();
    in.rows = m_list->rowCount();
    // -1 here when the current row is not marked, even though the list may have rows.
    in.current = selectedRow();
    in.clipboardHasFiles = !m_adder->clipboardLacksFiles();
    const bool formats[5] = {b.ToWord, b.ToExcel, b.ToHTML, b.ToImage, b.ToTIFF};
    std::copy(std::begin(formats), std::end(formats), in.formats);
    m_commands->setEnabledStates(core::EnabledCommands(in));
    m_countPanel->setText(core::ItemCountText(in.rows, int(selection->selectedRows().size())));
}

int TFormMain::selectedRow() const
{
    return m_listCommands->selectedRow();
}

void TFormMain::setSelectedRow(int row)
{
    m_listCommands->setSelectedRow(row);
}

QString TFormMain::statusSearchText() const
{
    return m_searchPanel->text();
}

QString TFormMain::statusCountText() const
{
    return m_countPanel->text();
}

// ---- the list

void TFormMain::openOnDoubleClick()
{
    // An empty list has no source folder to open, so a double-click offers to add files, through
    // the same action as the tool bar.
    if (m_list->rowCount() == 0)
        command(QStringLiteral("acAddFiles"))->trigger();
    else
        m_listCommands->openSourceFolder();
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->NextGrid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        m_commands->runGuarded([this] { openOnDoubleClick(); });
        // The event ends here, so the grid does not also act on the double-click in its own way.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- drops on the window outside the list

void TFormMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_adder->acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFormMain::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_adder->acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFormMain::dropEvent(QDropEvent *event)
{
    // Asked again at the drop, so the answer given while dragging is not relied on.
    if (!m_adder->acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QStringList paths = FileListFromMime(event->mimeData());
    m_commands->runGuarded([this, paths] { m_adder->dropFiles(paths); });
}

// ---- options and conversions

void TFormMain::showOptions()
{
    // The image caption is refreshed only when the dialog reports true; otherwise it stays as it
    // was.
    if (TFormOptions::execute(this))
        m_commands->setImageFormat(core::AppSettings().ImageFormat, CommandTable::ImageCaption::AfterOptions);
}

void TFormMain::startRun(const QString &mode)
{
    // A request during a run is dropped, not queued. Before the batch run object exists it is
    // ignored as well.
    if (m_batchRun && !m_batchRun->isRunning())
        m_batchRun->start(mode, core::AppSettings());
}

// ---- start-up, placement and shut-down

void TFormMain::startUp()
{
    show();
    raise();
    activateWindow();
    LaunchDetached(core::AddTrailingBackslash(core::ProgramFolder()) + QStringLiteral("tarvek.exe"));
}

core::Placement TFormMain::firstRunPlacement() const
{
    // Centred with the size the window really takes when its tool bar needs more.
    const QSize frame = frameGeometry().size() - geometry().size();
    // The last argument is the smallest outer size: the larger of hint and set minimum in each
    // direction, plus the frame.
    const QRect outer = core::FirstRunGeometry(core::AppBranding().formatsOffered(), kDesignedSize,
                                               QGuiApplication::primaryScreen()->geometry().size(),
                                               minimumSizeHint().expandedTo(minimumSize()) + frame);
    return {outer.x(), outer.y(), outer.width(), outer.height(), false};
}

void TFormMain::loadWindowPlacement(const QString &section)
{
    const core::IniFile file(settingsFilePath());
    const QRect outer = frameGeometry();
    const core::Placement current{outer.x(), outer.y(), outer.width(), outer.height(), false};
    place(core::ReadPlacement(file, section, current));
}

void TFormMain::place(core::Placement p)
{
    // Before the window manager has framed the window its frame reads as zero; the outer size
    // is then fitted again once the frame is known (fitFrame), so that the box saved at close
    // is the box restored at start.
    const QSize frame = placeOuterBox(p);
    // A null frame means both differences were zero, so the inner size was set as if there were no
    // frame and needs correcting.
    m_fitFramePending = frame.isNull();
    // Set after the normal box, so that leaving the maximized state has that box to return to.
    setWindowState(p.maximized ? Qt::WindowMaximized : Qt::WindowNoState);
}

// Takes an outer box, moves and resizes the window to it, and returns the frame size used.
// resize() wants the inner size: an outer 932 x 604 with a frame of 10 x 30 gives 922 x 574, while
// a frame still unknown gives 932 x 604.
QSize TFormMain::placeOuterBox(core::Placement p)
{
    // Clamped with the size the window really takes: never below its minimum.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize minimum = minimumSizeHint().expandedTo(minimumSize()) + frame;
    p = core::ClampPlacement(p, QGuiApplication::primaryScreen()->geometry().size(), minimum);
    // The minimum has the last word over the clamped size: with a minimum width of 700, a clamped
    // 600 becomes 700.
    p.width = qMax(p.width, minimum.width());
    p.height = qMax(p.height, minimum.height());
    move(p.x, p.y);
    resize(p.width - frame.width(), p.height - frame.height());
    // Remembers the box after clamping, which fitFrame applies again when the frame is known.
    m_outerPos = QPoint(p.x, p.y);
    m_outerSize = QSize(p.width, p.height);
    return frame;
}

void TFormMain::fitFrame()
{
    const QSize frame = frameGeometry().size() - geometry().size();
    // While the window is maximized or minimized the flag stays set, so the fit is made at a later
    // move or resize in the normal state.
    if (frame.isNull() || windowState() != Qt::WindowNoState)
        return;
    // Cleared before placing: the move and resize below can bring new events into event(), which
    // would otherwise call fitFrame again.
    m_fitFramePending = false;
    if (m_firstRun)
        placeOuterBox(firstRunPlacement());
    else
        placeOuterBox({m_outerPos.x(), m_outerPos.y(), m_outerSize.width(), m_outerSize.height(), false});
}

bool TFormMain::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // The frame is looked for at moves and resizes until one of them finds it; after that this
    // test costs nothing more.
    if (m_fitFramePending && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        fitFrame();
    return handled;
}

void TFormMain::saveWindowPlacement(const QString &section)
{
    core::IniFile file(settingsFilePath());
    // The outer box, the same measure that place() expects at the next start.
    const QRect outer = frameGeometry();
    core::WritePlacement(file, section, {outer.x(), outer.y(), outer.width(), outer.height(), isMaximized()});
    file.save();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    m_adder->requestStopSearch();
    // Closed during a run: the run ends as Cancel ends it, so no converter or progress window
    // outlives the main window.
    if (m_batchRun)
        m_batchRun->cancel();
    // Settings that were never loaded are not written over the user's file.
    if (m_settingsLoaded) {
        // The order counts: saveWindowPlacement opens the file after SaveSettings has written it,
        // and so adds its section to the new contents. If SaveSettings throws, the placement is
        // not saved either.
        try {
            core::SaveSettings(core::AppSettings(), settingsFilePath());
            saveWindowPlacement(QStringLiteral("Form"));
        } catch (const core::Error &e) {
            QMessageBox box(QMessageBox::Critical, core::ApplicationTitle(), ErrorBoxText(e.message()),
                            QMessageBox::Ok, this);
            // Plain text, so that characters such as "<" in the message are shown and not read as
            // markup.
            box.setTextFormat(Qt::PlainText);
            box.exec();
        }
    }
    // Reached after a reported save error too, so a settings file that cannot be written does not
    // keep the window open.
    event->accept();
}
