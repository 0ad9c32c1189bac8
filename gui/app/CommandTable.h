#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QToolButton;
class QWidget;
class ToolBarOverflow;

namespace Ui {
class TFormMain;
}

// The main window's command set as the designed form holds it: images, tool-button bindings,
// the Tools menu's conversion entries, the two pop-up menus, and every handler run under one
// error guard. The commands themselves are the form's QActions, found by their object names.
class CommandTable : public QObject {
    Q_OBJECT
public:
    CommandTable(QWidget *window, Ui::TFormMain *ui);

    QAction *command(const QString &objectName) const;

    // Runs `handler` when the command triggers; an error escaping it is shown in the error box.
    void onTriggered(const QString &objectName, std::function<void()> handler);
    // Runs `work` under the same guard as the command handlers.
    void runGuarded(const std::function<void()> &work) const;

    // Sets every named command's enabled state.
    void setEnabledStates(const QHash<QString, bool> &enabled);

    // The image command names the image format: "PDF To <format>" as caption and hint at start,
    // "PDF to &<format>" and "PDF to <format>" once the Options dialog has closed with OK.
    enum class ImageCaption { AtStart, AfterOptions };
    void setImageFormat(const QString &format, ImageCaption form);

    // Shows the conversion commands the branding offers: their own buttons, or the one
    // drop-down button when all five are offered. `formats` in the order Word ... TIFF.
    void showFormats(const bool formats[5]);

    QMenu *listMenu() const { return m_listMenu; }

    // Tool buttons keep their designed widths as a minimum and grow to show their whole
    // caption; re-run when fonts or the style change. Captions changed by a command fit at once.
    void fitToolButtons();
    // The tool bar's width with every button it offers showing.
    int toolBarWidth() const;

private:
    void addToolsEntries();
    void createMenus();

    QWidget *m_window;
    Ui::TFormMain *m_ui;
    QMenu *m_listMenu = nullptr;
    ToolBarOverflow *m_overflow = nullptr;
};
