// The About box filled from the title and the branding record.
#include "about/TFormAbout.h"
#include "core/Globals.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Title and branding are process-wide globals, so a test that depends on them sets them before it
// constructs the form and does not rely on what an earlier test left there.
class TestFormAbout : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void copyrightYears_data();
    void copyrightYears();
    void longTextsWidenTheBox();
    void escapeDoesNotCloseButOkDoes();
    void titleAndLinkTakeOnlyTheMenuFace();
};

void TestFormAbout::texts_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("link");
    QTest::newRow("branded") << "PDF Batch Converter" << "1.0.0" << "Example Ltd" << "https://example.org/";
    QTest::newRow("empty branding") << "" << "" << "" << "";
    // Texts with %1, %s and & must come out unchanged. A version of "%1 %2" would be altered if
    // the form put it through a second arg() call, and "%d" if it were used as a format string.
    QTest::newRow("placeholders in the texts") << "50% %s" << "%1 %2" << "A & B %d" << "https://x/?a=%s&b=1";
}

void TestFormAbout::texts()
{
    QFETCH(QString, title);
    QFETCH(QString, version);
    QFETCH(QString, holder);
    QFETCH(QString, link);
    core::ApplicationTitle() = title;
    // A fresh record first, so that fields set by an earlier row or test do not show up in this
    // one.
    core::AppBranding() = core::Branding();
    core::AppBranding().Version = version;
    core::AppBranding().Copyright = holder;
    core::AppBranding().HelpHomePageLink = link;
    core::AppBranding().HelpContectLink = "https://example.org/help";

    TFormAbout form(nullptr);
    QCOMPARE(form.windowTitle(), "About " + title);
    // The designed size is the smallest; a longer text makes the box grow, never cut.
    QVERIFY(form.width() >= 418 && form.height() >= 221);
    // "PDF Batch Converter" has 19 characters, so it still has to fit the designed size exactly.
    if (title.size() < 20)
        QCOMPARE(form.size(), QSize(418, 221));
    QCOMPARE(form.findChild<QLabel *>("LabelAppName")->text(), title);
    QCOMPARE(form.findChild<QLabel *>("LabelVersion")->text(), "Version " + version);
    const QString notice = form.findChild<QLabel *>("LabelCopyRight")->text();
    const QString year = QString::number(QDate::currentDate().year());
    // The two-argument arg() replaces both places in one pass, so a percent sign in the holder's
    // name is not taken for a place of its own. The years come from the same function the form's
    // notice is held against, with 2026 as the first year.
    QCOMPARE(notice, QString("Copyright © %1 %2").arg(TFormAbout::copyrightYears(2026, QDate::currentDate().year()), holder));
    auto *web = form.findChild<QLabel *>("LabelWeb");
    QCOMPARE(web->text(), link);
    // Sized to its text: no click area beside a short link, none at all for an empty one.
    QCOMPARE(web->width(), web->sizeHint().width());
    // The licence's short notice, with a link to its text: copying is what it allows.
    auto *licence = form.findChild<QLabel *>("LabelWarning");
    QVERIFY(licence->text().contains("GNU Affero General Public License"));
    QVERIFY(licence->text().contains("href=\"https://www.gnu.org/licenses/agpl-3.0.html\""));
    QVERIFY(licence->text().contains("no warranty"));
    QVERIFY(!licence->text().contains("prohibited"));
    QVERIFY(form.findChild<QPushButton *>("ButtonOK")->isDefault());
}

void TestFormAbout::copyrightYears_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("years");
    QTest::newRow("first year: one year") << 2026 << "2026";
    QTest::newRow("later year: a range") << 2027 << "2026-2027";
    // A clock set to 2020 must not give a range that runs backwards, such as 2026-2020.
    QTest::newRow("clock before the first year") << 2020 << "2026";
}

void TestFormAbout::copyrightYears()
{
    QFETCH(int, current);
    QFETCH(QString, years);
    QCOMPARE(TFormAbout::copyrightYears(2026, current), years);
}

void TestFormAbout::longTextsWidenTheBox()
{
    core::ApplicationTitle() = QString(34, QChar('W'));
    core::AppBranding() = core::Branding();
    core::AppBranding().Copyright = QString(34, QChar('M'));
    QWidget owner;
    owner.setGeometry(100, 100, 1000, 700);
    owner.show();
    // Both windows have to be on screen before their geometry is compared, because frame and
    // position are settled only then.
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    TFormAbout form(&owner);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const char *name : {"LabelAppName", "LabelCopyRight"}) {
        auto *label = form.findChild<QLabel *>(name);
        QVERIFY2(label->width() >= label->sizeHint().width(), name);
        // right() is the last pixel column inside the label, so it has to be strictly less than
        // the form's width.
        QVERIFY2(label->geometry().right() < form.width(), name);
    }
    QVERIFY(form.width() > 418);
    // Centred over its owner with the size it ended with.
    const QPoint ownerCentre = owner.frameGeometry().center(), centre = form.frameGeometry().center();
    // One pixel of slack on each axis: the centre of a rectangle with an even side falls between
    // two pixels and is rounded.
    QVERIFY2(qAbs(ownerCentre.x() - centre.x()) <= 1 && qAbs(ownerCentre.y() - centre.y()) <= 1,
             qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));
}

void TestFormAbout::escapeDoesNotCloseButOkDoes()
{
    TFormAbout form(nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A plain QDialog is rejected by Escape; this one has to stay open.
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    // Return reaches OK because it is the default button, and the Accepted result shows the box
    // closed through it.
    QTest::keyClick(&form, Qt::Key_Return);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestFormAbout::titleAndLinkTakeOnlyTheMenuFace()
{
    const QFont savedMenu = QApplication::font("QMenu");
    const int basePoints = QApplication::font().pointSize();
    // The menu font gets its own family and a size 11 points above the base, so each label shows
    // which part it took: the title only the family at 9 points, the link the family at the base
    // size, the version both.
    QApplication::setFont(QFont("MenuFace", basePoints + 11), "QMenu");
    core::AppBranding().HelpHomePageLink = "https://example.org/";
    TFormAbout form(nullptr);
    // Restored as soon as the form exists, so a failing check cannot leave the changed font to
    // later tests. The checks below therefore read what the constructor took.
    QApplication::setFont(savedMenu, "QMenu");

    const QFont name = form.findChild<QLabel *>("LabelAppName")->font();
    QCOMPARE(name.family(), QString("MenuFace"));
    QCOMPARE(name.pointSize(), 9);
    QVERIFY(name.bold());
    const QFont web = form.findChild<QLabel *>("LabelWeb")->font();
    QCOMPARE(web.family(), QString("MenuFace"));
    QCOMPARE(web.pointSize(), basePoints);
    QVERIFY(web.underline());
    // The other texts take the whole menu font.
    QCOMPARE(form.findChild<QLabel *>("LabelVersion")->font().pointSize(), basePoints + 11);
}

QTEST_MAIN(TestFormAbout)
#include "tst_formabout.moc"
