/*
 * Shows the outcome of each row that is no longer waiting in a tree, with copying and saving as
 * text. The constructor copies the rows out of the list model once; the tree, the summary, the
 * clipboard text and the saved file are built from that copy, so later changes to the list do not
 * reach an open dialog. Tree item i stands for m_results[i], and copying relies on this order.
 */
#include "convert/TFormResults.h"
#include "ui_TFormResults.h"

#include "common/ErrorBox.h"
#include "common/TextFit.h"
#include "core/Error.h"
#include "core/FileNameText.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "list/ConversionListModel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QShortcut>

TFormResults::TFormResults(QWidget *parent, const ConversionListModel *list)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormResults>()), m_results(resultsOf(list))
{
    m_ui->setupUi(this);
    for (const core::FileResult &r : m_results) {
        m_converted += r.converted ? 1 : 0;
        const QString detail = r.converted ? r.outputs.join(QStringLiteral(", ")) : core::PlainReason(r.reason);
        auto *item = new QTreeWidgetItem(m_ui->TreeResults,
                                         {core::ShownOnOneLine(r.input),
                                          r.converted ? QStringLiteral("Converted") : QStringLiteral("Failed"),
                                          core::ShownOnOneLine(detail)});
        item->setToolTip(0, PlainToolTip(r.input));
        item->setToolTip(2, PlainToolTip(detail));
    }
    m_ui->LabelSummary->setText(core::ResultsSummary(m_converted, int(m_results.size()) - m_converted));
    // The shortcut is limited to the tree and its children, so Ctrl+C in another widget of the
    // dialog keeps its own meaning.
    auto *copy = new QShortcut(QKeySequence::Copy, m_ui->TreeResults, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(copy, &QShortcut::activated, this, &TFormResults::copyToClipboard);
    connect(m_ui->ButtonCopy, &QPushButton::clicked, this, &TFormResults::copyToClipboard);
    connect(m_ui->ButtonSave, &QPushButton::clicked, this, &TFormResults::saveAs);
    connect(m_ui->ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
}

TFormResults::~TFormResults() = default;

void TFormResults::execute(QWidget *parent, const ConversionListModel *list)
{
    TFormResults dialog(parent, list);
    dialog.exec();
}

std::vector<core::FileResult> TFormResults::resultsOf(const ConversionListModel *list)
{
    std::vector<core::FileResult> results;
    for (int row = 0; row < list->count(); ++row) {
        const int status = list->status(row);
        if (status == ConversionListModel::StatusWaiting)
            continue;
        // The row's status tooltip doubles as the failure reason, and a status other than waiting
        // or converted counts as failed.
        results.push_back({QDir::toNativeSeparators(list->filePath(row)),
                           status == ConversionListModel::StatusConverted, list->outputs(row),
                           list->statusToolTip(row)});
    }
    return results;
}

QString TFormResults::copiedText() const
{
    const QTreeWidget *tree = m_ui->TreeResults;
    QString text;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        // An empty selection stands for the whole list; otherwise the lines follow list order, not
        // the order in which they were clicked.
        if (tree->selectedItems().isEmpty() || tree->topLevelItem(i)->isSelected())
            text += core::ResultLine(m_results[size_t(i)]) + u'\n';
    }
    return text;
}

void TFormResults::copyToClipboard() const
{
    QGuiApplication::clipboard()->setText(copiedText());
}

void TFormResults::saveTo(const QString &path) const
{
    QString text = core::ResultsSummary(m_converted, int(m_results.size()) - m_converted) + u'\n';
    for (const core::FileResult &r : m_results)
        text += core::ResultLine(r) + u'\n';
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves an existing file as it was.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw core::Error(QStringLiteral("Unable to write to %1").arg(path));
}

void TFormResults::saveAs()
{
    // Starts in the last opened folder when outputs go beside their inputs, otherwise in the
    // output folder.
    const QString folder = core::AppSettings().OutputSameAsInput ? core::AppSettings().LastOpenDir
                                                                 : core::AppSettings().OutputFolder;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Results"),
                                                      QDir(folder).filePath(QStringLiteral("Conversion results.txt")),
                                                      QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    try {
        saveTo(path);
    } catch (const core::Error &e) {
        ShowErrorBox(this, e.message());
    }
}

void TFormResults::showEvent(QShowEvent *event)
{
    setFont(QApplication::font("QMenu"));
    QTreeWidget *tree = m_ui->TreeResults;
    for (int c = 0; c < tree->columnCount(); ++c)
        tree->resizeColumnToContents(c);
    tree->setColumnWidth(0, qMin(tree->columnWidth(0), 320));
    // NoUpdate gives the keyboard a starting row without selecting it; a selected row would make
    // Copy take that line alone.
    if (tree->topLevelItemCount() > 0 && !tree->currentItem())
        tree->setCurrentItem(tree->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    QDialog::showEvent(event);
    // With the owner's centre at (800, 500) and a 600 by 400 dialog, whose rect centre is (299,
    // 199), the window moves to (501, 301).
    if (QWidget *owner = parentWidget())
        move(owner->window()->frameGeometry().center() - rect().center());
}
