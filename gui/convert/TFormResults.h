#pragma once
#include "core/RunResults.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace Ui { class TFormResults; }
class ConversionListModel;

// What the last run made of each file: its outcome, its output files or the reason it failed,
// in plain words. Lines can be selected and copied (Ctrl+C) and the whole list saved as text.
class TFormResults : public QDialog {
    Q_OBJECT
public:
    TFormResults(QWidget *parent, const ConversionListModel *list);
    ~TFormResults() override;

    static void execute(QWidget *parent, const ConversionListModel *list);

    // The results of the rows that have an outcome, in list order.
    static std::vector<core::FileResult> resultsOf(const ConversionListModel *list);

    // The lines as copied: the selected ones, all when none is selected.
    QString copiedText() const;
    void copyToClipboard() const;
    // The summary and every line, as saved. Throws core::Error when the file cannot be written.
    void saveTo(const QString &path) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void saveAs();

    std::unique_ptr<Ui::TFormResults> m_ui;
    std::vector<core::FileResult> m_results;
    int m_converted = 0;
};
