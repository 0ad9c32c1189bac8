#pragma once
#include <QString>
#include <QStringList>

// Pages whose structure a reader sees at once and a line-by-line reading loses: columns with a
// sidebar, side-by-side statements, an index in two columns, a form's check boxes, a sheet of
// labels, vector drawings and a title drawn as paths. Each is made by the tools that make such PDFs
// (LibreOffice, `mutool create`).
namespace structfix {

struct Fixture {
    QString pdf;
    QStringList words; // words and phrases in the order a reader takes them; "[picture]" for a picture
    QStringList absent; // what must not come out
    QString error;      // why the PDF could not be made
};

// Six justified paragraphs in a section of two columns under a heading (LibreOffice), and a
// grey frame of four short paragraphs standing right of the columns: the sidebar.
Fixture columnsWithSidebar(const QString &dir);

// Two statements side by side, a bold title over each and their rows on shared baselines,
// a page title above and a footer below.
Fixture sideBySideStatements(const QString &dir);

// A page of an index in two columns, drawn column by column: entries (a name in a typewriter
// face, bold or not, then its pages in italics) under bold letter headings, the headings of both
// columns on shared baselines. `words` holds the entries column by column, each heading with the
// first entry under it.
Fixture indexWithLetterHeadings(const QString &dir);

// A form: a sentence, two columns of options with drawn check boxes before their labels (one
// ticked with a cross), a label after a filled square (a swatch), a line and a footer.
Fixture formWithCheckBoxes(const QString &dir);

// A sheet of twelve address labels without rules, three across: each label's lines (a name, a
// street, a town, a phone number on every fourth) at the top of its place, the rows of labels
// apart by a clear gap. `words` holds every line, label by label.
Fixture labelSheet(const QString &dir);

// A title drawn as filled paths (no text), a paragraph, a diagram (a circle, an arrow and a box
// of strokes) with a seal beside it (a gradient painted through a circle) and a paragraph.
Fixture drawingAndPathTitle(const QString &dir);

} // namespace structfix
