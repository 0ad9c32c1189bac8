/*
 * Chooses the look of the whole application: either a plain Qt style found by name, or Fusion with
 * its own selection colours and a style sheet on top. ApplySkin tries the name first and takes the
 * built-in look when nothing matches or the style cannot be created. The two looks exclude each
 * other, so the named path clears the style sheet that the built-in path sets.
 */
#include "common/Skin.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

// The "#" selectors match widgets by object name, so renaming such a widget silently drops its
// rules. Among rules of equal weight the later one wins: a pressed button is also hovered, so
// ":pressed" has to follow ":hover", and ":default" comes last to keep its border colour in both
// states.
QString BuiltInStyleSheet()
{
    return QStringLiteral(R"(
QMainWindow, QDialog { background: #f4f6fa; }
QMenuBar { background: #ffffff; border-bottom: 1px solid #dde3ee; padding: 1px 2px; }
QMenuBar::item { padding: 4px 10px; border-radius: 4px; background: transparent; }
QMenuBar::item:selected { background: #e3ecfa; }
QMenu { background: #ffffff; border: 1px solid #c9d3e3; padding: 4px; }
QMenu::item { padding: 5px 28px 5px 10px; border-radius: 4px; }
QMenu::item:selected { background: #2b579a; color: #ffffff; }
QMenu::item:disabled { color: #9aa3b2; }
QMenu::separator { height: 1px; background: #e1e6ef; margin: 4px 6px; }
QMenu::icon { padding-left: 6px; }
QFrame#sPanelTop { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #eef3fb);
                   border: none; border-bottom: 1px solid #d3dceb; }
QFrame#sBevel { background: #f4f6fa; border: none; }
QFrame#sPanelFileList { border: none; background: #ffffff; }
QToolButton { border: 1px solid transparent; border-radius: 6px; padding: 2px 3px; color: #1f2a3c; }
QFrame#sPanelTop QToolButton { font-size: 8pt; }
QToolButton:hover { background: #e3ecfa; border-color: #b9cdee; }
QToolButton:pressed { background: #cddcf5; border-color: #8fb0e3; }
QToolButton:disabled { color: #9aa3b2; }
QToolButton#btnConvertTo { font-weight: bold; }
QToolButton::menu-indicator { subcontrol-position: right center; subcontrol-origin: padding; right: 4px; }
QFrame#spliter1, QFrame#spliter2, QFrame#spliter3 { color: #d3dceb; }
QTableView { background: #ffffff; border: none; gridline-color: rgb(204, 218, 241);
             selection-background-color: rgb(43, 87, 154); selection-color: #ffffff; }
QTableView:!focus { selection-background-color: rgb(204, 218, 241); selection-color: #1f2a3c; }
QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfe, stop:1 #eaf0f8);
                       color: #33415c; border: none; border-right: 1px solid #d3dceb;
                       border-bottom: 1px solid #c4d0e4; padding: 0 6px; }
QHeaderView::section:hover { background: #e3ecfa; }
QStatusBar { background: #e9eef6; border-top: 1px solid #d3dceb; color: #33415c; }
QStatusBar::item { border: none; }
QStatusBar QLabel { padding: 0 8px; }
QPushButton { background: #ffffff; border: 1px solid #b7c3d7; border-radius: 4px; padding: 4px 14px; min-height: 18px; }
QPushButton:hover { background: #eef4fd; border-color: #8fb0e3; }
QPushButton:pressed { background: #dbe7f9; }
QPushButton:default { border-color: #2b579a; }
QProgressBar { border: 1px solid #b7c3d7; border-radius: 4px; background: #ffffff; text-align: center; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a7bc4, stop:1 #2b579a); border-radius: 3px; }
QToolTip { background: #ffffe8; color: #1f2a3c; border: 1px solid #c9c28a; padding: 3px; }
)");
}

QString ApplySkin(const QString &skin)
{
    const QString wanted = skin.trimmed();
    if (!wanted.isEmpty()) {
        for (const QString &key : QStyleFactory::keys()) {
            // The built-in look is not reached by naming its base style: "fusion" matches the key
            // "Fusion" here and gives that style without the sheet or the palette below.
            if (key.compare(wanted, Qt::CaseInsensitive) == 0) {
                if (QStyle *style = QStyleFactory::create(key)) {
                    // Cleared first, or a sheet from an earlier call would go on drawing over the
                    // named style.
                    qApp->setStyleSheet(QString());
                    QApplication::setStyle(style);
                    return style->name();
                }
            }
        }
    }
    QStyle *style = QStyleFactory::create(QStringLiteral("Fusion"));
    // The application takes ownership of the style; the pointer stays usable below because no
    // other style replaces it.
    QApplication::setStyle(style);
    QPalette palette = style->standardPalette();
    // These are the table's selection colours in the style sheet (43, 87, 154 is #2b579a), so a
    // change belongs in both places.
    palette.setColor(QPalette::Highlight, QColor(43, 87, 154));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group writes all colour groups, so the inactive colours must come after
    // the general ones or they would be overwritten.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(204, 218, 241));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(31, 42, 60));
    QApplication::setPalette(palette);
    qApp->setStyleSheet(BuiltInStyleSheet());
    return style->name();
}
