// The About box filled from the title and the branding record.
#include "about/TFormAbout.h"
#include "core/Globals.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestFormAbout : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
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
    QTest::newRow("placeholders in the texts") << "50% %s" << "%1 %2" << "A & B %d" << "https://x/?a=%s&b=1";
}

void TestFormAbout::texts()
{
    QFETCH(QString, title);
    QFETCH(QString, version);
    QFETCH(QString, holder);
    QFETCH(QString, link);
    core::ApplicationTitle() = title;
    core::AppBranding() = core::Branding();
    core::AppBranding().Version = version;
    core::AppBranding().Copyright = holder;
    core::AppBranding().HelpHomePageLink = link;
    core::AppBranding().HelpContectLink = "https://example.org/help";

    TFormAbout form(nullptr);
    QCOMPARE(form.windowTitle(), "About " + title);
    QCOMPARE(form.size(), QSize(418, 221));
    QCOMPARE(form.findChild<QLabel *>("LabelAppName")->text(), title);
    QCOMPARE(form.findChild<QLabel *>("LabelVersion")->text(), "Version " + version);
    const QString notice = form.findChild<QLabel *>("LabelCopyRight")->text();
    const QString year = QString::number(QDate::currentDate().year());
    QCOMPARE(notice, QString("Copyright © 2026-%1 %2").arg(year, holder));
    auto *web = form.findChild<QLabel *>("LabelWeb");
    QCOMPARE(web->text(), link);
    // Sized to its text: no click area beside a short link, none at all for an empty one.
    QCOMPARE(web->width(), web->sizeHint().width());
    QVERIFY(!form.findChild<QLabel *>("LabelWarning")->text().isEmpty());
    QVERIFY(form.findChild<QPushButton *>("ButtonOK")->isDefault());
}

void TestFormAbout::escapeDoesNotCloseButOkDoes()
{
    TFormAbout form(nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Return);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestFormAbout::titleAndLinkTakeOnlyTheMenuFace()
{
    const QFont savedMenu = QApplication::font("QMenu");
    const int basePoints = QApplication::font().pointSize();
    QApplication::setFont(QFont("MenuFace", basePoints + 11), "QMenu");
    core::AppBranding().HelpHomePageLink = "https://example.org/";
    TFormAbout form(nullptr);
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
