// The main window on a 1024 x 768 screen with a window manager: a tool bar wider than the screen
// hands what does not fit to its overflow button, and the whole window stays on the screen.
#include "DesktopSession.h"

#include "../app/TestProgramFolder.h"
#include "app/TFormMain.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <algorithm>

class TestSmallScreen : public QObject {
    Q_OBJECT
private slots:
    void toolBarOverflowKeepsTheWindowOnScreen_data();
    void toolBarOverflowKeepsTheWindowOnScreen();
};

void TestSmallScreen::toolBarOverflowKeepsTheWindowOnScreen_data()
{
    QTest::addColumn<QByteArray>("branding");
    QTest::addColumn<bool>("overflows");
    QTest::newRow("four formats") << QByteArray("ToTIFF=0\n") << true;
    QTest::newRow("all five: the one Convert button fits") << QByteArray() << false;
}

void TestSmallScreen::toolBarOverflowKeepsTheWindowOnScreen()
{
    QFETCH(QByteArray, branding);
    QFETCH(bool, overflows);
    TestProgramFolder folder(branding);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(screen.size(), QSize(1024, 768));
    TFormMain form;
    QTRY_VERIFY_WITH_TIMEOUT(form.isVisible() && form.frameGeometry() != form.geometry(), 10000);
    // Centred at the first-run width or the tool bar's, within the screen: close box reachable.
    QTRY_VERIFY2(screen.contains(form.frameGeometry()), qPrintable(QString("%1,%2 %3x%4").arg(form.frameGeometry().x()).arg(form.frameGeometry().y()).arg(form.frameGeometry().width()).arg(form.frameGeometry().height())));
    QVERIFY(form.minimumSizeHint().width() < screen.width());

    auto *panel = form.findChild<QWidget *>("sPanelTop");
    auto *more = form.findChild<QToolButton *>("btnMore");
    QTRY_COMPARE(more->isVisible(), overflows);
    QList<QAction *> offered;
    if (more->isVisible())
        offered = more->menu()->actions();
    // Every command of the bar is on it or in its overflow, not both; the overflow takes the
    // right end.
    QStringList bar{"btnAddFiles", "btnAddFolder", "btnPaste", "btnRemove", "btnRemoveAll", "btnOptions"};
    if (branding.isEmpty())
        bar << "btnConvertTo";   // all five formats: one drop-down button
    else
        bar << "btnPDFtoWord" << "btnPDFtoExcel" << "btnPDFtoHTML" << "btnPDFtoImage";
    bool inOverflow = false;
    for (const QString &name : bar) {
        auto *b = form.findChild<QToolButton *>(name);
        const bool moved = offered.contains(b->defaultAction() ? b->defaultAction() : b->menu()->menuAction());
        QVERIFY2(b->isVisible() != moved, qPrintable(name));
        QVERIFY2(!inOverflow || moved, qPrintable(name));
        inOverflow = moved;
    }
    int right = 0;
    QList<QToolButton *> shown;
    for (QToolButton *b : panel->findChildren<QToolButton *>())
        if (b->isVisible())
            shown << b;
    std::sort(shown.begin(), shown.end(), [](QToolButton *a, QToolButton *b) { return a->x() < b->x(); });
    for (QToolButton *b : shown) {
        QVERIFY2(b->x() >= right, qPrintable(b->objectName()));
        QVERIFY2(b == more || b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
        right = b->x() + b->width();
    }
    QVERIFY(right <= panel->width());
}

int main(int argc, char *argv[])
{
    TestSmallScreen test;
    return ExecOnDesktop(test, argc, argv, "1024x768x24");
}

#include "tst_smallscreen.moc"
