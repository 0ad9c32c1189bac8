/*
 * Wires the main form's actions to their icons, tool buttons, menus and handlers. The actions hold
 * the state: bound buttons and the Tools entries follow them when they change, and a click on
 * either ends in the action's own trigger. The constructor runs in a fixed order, since the
 * overflow layout, the Tools entries and the width fitting build on what earlier steps set up.
 * Afterwards showFormats, setImageFormat and setEnabledStates change the actions, and each handler
 * added through onTriggered runs inside runGuarded.
 */
#include "app/CommandTable.h"
#include "ui_TFormMain.h"

#include "app/ToolBarOverflow.h"
#include "common/Artwork.h"
#include "common/ErrorBox.h"
#include "core/Error.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {

// The one image table: each command (and the Convert drop-down, which has no command) with
// its artwork. Exit has no image.
const struct {
    // Object name in the form, of an action or else of a tool button.
    const char *name;
    const char *artwork;
} kImages[] = {
    {"acAddFiles", "add-files"}, {"acAddFolder", "add-folder"}, {"actPaste", "paste"},
    {"acMoveUp", "move-up"}, {"acMoveDown", "move-down"}, {"acRemove", "remove"},
    {"acRemoveAll", "remove-all"}, {"acOpenSelectFileFolder", "source-folder"},
    {"acOpenOutputFolder", "output-folder"}, {"acOptions", "options"}, {"actPDFtoWord", "to-word"},
    {"actPDFtoExcel", "to-excel"}, {"actPDFtoHTML", "to-html"}, {"actPDFtoImage", "to-image"},
    {"actPDFtoTIFF", "to-tiff"}, {"btnConvertTo", "convert"}, {"actHelpContent", "help"},
    {"actHomePage", "home-page"}, {"actAbout", "about"}, {"actCheckforUpdates", "updates"},
    {"actContactSupport", "support"}, {"actMoreFreeTools", "more-tools"},
};

// The conversions in the order Word, Excel, HTML, image, TIFF, with their Tools menu entries.
const struct {
    const char *command;
    const char *button;
    // Object name addToolsEntries gives the menu action it creates; showFormats finds it again by
    // this name.
    const char *entry;
} kFormats[] = {
    {"actPDFtoWord", "btnPDFtoWord", "menuPDFtoWord"},
    {"actPDFtoExcel", "btnPDFtoExcel", "menuPDFToExcel"},
    {"actPDFtoHTML", "btnPDFtoHTML", "menuPDFToHTML"},
    {"actPDFtoImage", "btnPDFtoImage", "menuPDFToImage"},
    {"actPDFtoTIFF", "btnPDFtoTIFF", "menuPDFToMultipageTIFF"},
};

QString name(const char *text)
{
    return QString::fromLatin1(text);
}

// Context menus show no images; the main menu does.
void hideImagesWhileOpen(QMenu *menu)
{
    // These actions are shared with the main menu and the flag belongs to the action, so it is
    // cleared only while this menu is open and set again on hiding.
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

CommandTable::CommandTable(QWidget *window, Ui::TFormMain *ui) : QObject(window), m_window(window), m_ui(ui)
{
    for (const auto &image : kImages) {
        const QIcon icon = ArtworkIcon(name(image.artwork));
        // An action hands its icon to the button bound to it below; btnConvertTo has no action, so
        // the icon goes on the button itself.
        if (QAction *a = command(name(image.name)))
            a->setIcon(icon);
        else if (auto *button = window->findChild<QToolButton *>(name(image.name)))
            button->setIcon(icon);
    }
    // Must run before addToolsEntries: its entries need the narrower WidgetShortcut, and this loop
    // would widen them and make the shortcuts ambiguous.
    for (QAction *a : window->findChildren<QAction *>())
        a->setShortcutContext(Qt::WindowShortcut);
    ui->acExit->setMenuRole(QAction::QuitRole);

    // Each tool button takes caption, image, hint and state from its command.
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
    for (const auto &b : bindings) {
        b.button->setDefaultAction(b.action);
        connect(b.action, &QAction::changed, this, &CommandTable::fitToolButtons);
    }
    // Saved before the first fit overwrites the minimum; otherwise a button widened for a long
    // caption could never shrink back.
    for (QToolButton *b : ui->sPanelTop->findChildren<QToolButton *>())
        b->setProperty("designedWidth", b->minimumWidth());
    connect(ui->acExit, &QAction::triggered, window, &QWidget::close);

    m_overflow = new ToolBarOverflow(
        ui->sPanelTop, {ui->btnAddFiles, ui->btnAddFolder, ui->btnPaste, ui->spliter1, ui->btnRemove,
                        ui->btnRemoveAll, ui->spliter2, ui->btnOptions, ui->spliter3, ui->btnPDFtoWord,
                        ui->btnPDFtoExcel, ui->btnPDFtoHTML, ui->btnPDFtoImage, ui->btnPDFtoTIFF, ui->btnConvertTo});

    addToolsEntries();
    createMenus();
    fitToolButtons();
}

int CommandTable::toolBarWidth() const
{
    return m_overflow->fullWidth();
}

QAction *CommandTable::command(const QString &objectName) const
{
    return m_window->findChild<QAction *>(objectName);
}

// An exception must not travel through Qt's event loop, so it ends here in an error box and the
// work is simply cut short where it threw.
void CommandTable::runGuarded(const std::function<void()> &work) const
{
    try {
        work();
    } catch (const core::Error &e) {
        ShowErrorBox(m_window, e.message());
    } catch (const std::exception &e) {
        ShowErrorBox(m_window, QString::fromLocal8Bit(e.what()));
    }
}

// Calls add up: a second handler for the same name runs as well, after the first.
void CommandTable::onTriggered(const QString &objectName, std::function<void()> handler)
{
    QAction *action = command(objectName);
    Q_ASSERT(action);
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] { runGuarded(handler); });
}

void CommandTable::setEnabledStates(const QHash<QString, bool> &enabled)
{
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it) {
        // Names that match no action are skipped, and commands missing from the hash keep their
        // state.
        if (QAction *a = command(it.key()))
            a->setEnabled(it.value());
    }
}

void CommandTable::setImageFormat(const QString &format, ImageCaption form)
{
    QAction *image = m_ui->actPDFtoImage;
    if (form == ImageCaption::AtStart) {
        image->setText(QStringLiteral("PDF To %1").arg(format));
        image->setToolTip(QStringLiteral("PDF To %1").arg(format));
    } else {
        // The & marks the keyboard letter in the caption, so JPG gives "PDF to &JPG"; a hint would
        // show it literally and goes without.
        image->setText(QStringLiteral("PDF to &%1").arg(format));
        image->setToolTip(QStringLiteral("PDF to %1").arg(format));
    }
}

void CommandTable::showFormats(const bool formats[5])
{
    int offered = 0;
    for (int i = 0; i < 5; ++i)
        offered += formats[i] ? 1 : 0;
    // With three formats on, those three buttons are offered and the drop-down is not; with five,
    // only the drop-down is, while the actions stay visible to fill its menu.
    const bool all = offered == 5;
    m_overflow->setOffered(m_ui->btnConvertTo, all);
    for (int i = 0; i < 5; ++i) {
        m_overflow->setOffered(m_window->findChild<QToolButton *>(name(kFormats[i].button)), !all && formats[i]);
        command(name(kFormats[i].command))->setVisible(formats[i]);
        command(name(kFormats[i].entry))->setVisible(formats[i]);
    }
    // A divider before the conversion buttons only when one of them shows.
    m_overflow->setOffered(m_ui->spliter3, offered > 0);
    m_overflow->relayout();
}

void CommandTable::fitToolButtons()
{
    // A designed width of 80 and a caption needing 95 give 95; a later caption needing 60 gives 80
    // again.
    for (QToolButton *b : m_ui->sPanelTop->findChildren<QToolButton *>())
        b->setMinimumWidth(qMax(b->property("designedWidth").toInt(), b->sizeHint().width()));
    // Null when an action changes before the constructor has made the overflow object.
    if (m_overflow)
        m_overflow->relayout();
}

void CommandTable::addToolsEntries()
{
    // Tools menu: the five conversion entries, each mirroring its command.
    for (const auto &f : kFormats) {
        auto *entry = new QAction(m_window);
        entry->setObjectName(name(f.entry));
        QAction *cmd = command(name(f.command));
        // Visibility is not mirrored; showFormats sets it on the command and the entry separately.
        auto mirror = [entry, cmd] {
            entry->setText(cmd->text());
            entry->setToolTip(cmd->toolTip());
            entry->setIcon(cmd->icon());
            entry->setEnabled(cmd->isEnabled());
            entry->setShortcut(cmd->shortcut());
        };
        // The changed signal reports only later edits, so the first copy is made by hand.
        mirror();
        // The command's own shortcut is the one that fires; the entry only shows it.
        entry->setShortcutContext(Qt::WidgetShortcut);
        connect(cmd, &QAction::changed, entry, mirror);
        // Triggering the command instead of running a handler here means onTriggered needs to know
        // only the command.
        connect(entry, &QAction::triggered, cmd, &QAction::trigger);
        m_ui->menuTools->addAction(entry);
    }
}

void CommandTable::createMenus()
{
    Ui::TFormMain *ui = m_ui;
    m_listMenu = new QMenu(m_window);
    m_listMenu->setObjectName(QStringLiteral("PopupMenu"));
    m_listMenu->addActions({ui->acAddFiles, ui->acAddFolder});
    m_listMenu->addSeparator();
    m_listMenu->addAction(ui->actPaste);
    m_listMenu->addSeparator();
    m_listMenu->addActions({ui->acRemove, ui->acRemoveAll, ui->acRemoveConverted});
    m_listMenu->addSeparator();
    m_listMenu->addActions({ui->acOpenSelectFileFolder, ui->acOpenOutputFolder, ui->acOpenConvertedFile});
    m_listMenu->addSeparator();
    m_listMenu->addAction(ui->acShowResults);
    m_listMenu->addSeparator();
    m_listMenu->addAction(ui->acOptions);
    hideImagesWhileOpen(m_listMenu);

    auto *convertMenu = new QMenu(QStringLiteral("Convert"), m_window);
    convertMenu->setObjectName(QStringLiteral("PopupMenuConvert"));
    convertMenu->addActions({ui->actPDFtoWord, ui->actPDFtoExcel, ui->actPDFtoHTML, ui->actPDFtoImage,
                             ui->actPDFtoTIFF});
    hideImagesWhileOpen(convertMenu);
    ui->btnConvertTo->setMenu(convertMenu);
    // The button has no action to run, so a click opens the menu at once.
    ui->btnConvertTo->setPopupMode(QToolButton::InstantPopup);
    ui->btnConvertTo->setToolTip(
        tr("Convert every file in the list to Word, Excel, HTML, page images or multipage TIFF"));
}
