/*
 * Tests ElidedLabel in two ways. First, its static shownLines is checked against a table of texts,
 * line counts and widths. Second, a label shown in a window must keep the window from widening,
 * cut the text to two lines, and return to one full line once the window is wide enough.
 */
#include "widgets/ElidedLabel.h"

#include <QAccessible>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The character whose presence in the shown lines marks a shortened text.
const QChar ellipsis(0x2026);

QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

} // namespace

class ElidedLabelTest : public QObject {
    Q_OBJECT
private slots:
    void shownLines_data();
    void shownLines();
    void followsItsWidthAndNeverWidensTheWindow();
};

void ElidedLabelTest::shownLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maximumLines");
    QTest::addColumn<double>("widthShare"); // of the text's own width; 0: 300
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("shortened");
    // Thirty folder names make the path far wider than the 300-pixel default width.
    const QString path = QStringLiteral("/home/anna/") + QStringList(30, QStringLiteral("Ordner")).join(QLatin1Char('/'))
        + QStringLiteral("/import_failures.txt");
    QTest::newRow("short, one line") << "pre-text-import.json" << 1 << 0.0 << 1 << false;
    QTest::newRow("long, one line") << path << 1 << 0.0 << 1 << true;
    QTest::newRow("long, two lines") << path << 2 << 0.0 << 2 << true;
    // The row expects 0.7 of the text's width to hold it all in the two lines allowed.
    QTest::newRow("two lines are enough") << path << 2 << 0.7 << 2 << false;
    QTest::newRow("words, one line") << QStringList(40, QStringLiteral("Wort")).join(QLatin1Char(' ')) << 1 << 0.0 << 1 << true;
    // Each of these letters is a surrogate pair, so the cut made when shortening must fall between
    // pairs; this is checked below.
    QTest::newRow("letters outside the BMP") << QStringLiteral("😀").repeated(200) << 1 << 0.0 << 1 << true;
}

void ElidedLabelTest::shownLines()
{
    QFETCH(QString, text);
    QFETCH(int, maximumLines);
    QFETCH(double, widthShare);
    const QFont font(QStringLiteral("Roboto"), 12);
    const QFontMetrics metrics(font);
    // A share of 0.7 on a text 1000 pixels wide gives 700; a share of 0 gives a fixed 300.
    const int width = widthShare > 0 ? int(metrics.horizontalAdvance(text) * widthShare) : 300;
    const QStringList lines = ElidedLabel::shownLines(text, font, width, maximumLines);
    QTEST(int(lines.size()), "lines");
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    const QString joined = lines.join(QString());
    QFETCH(bool, shortened);
    QCOMPARE(joined.contains(ellipsis), shortened);
    if (shortened) {
        // The start and the end of the text are kept.
        QCOMPARE(joined.left(3), text.left(3));
        QCOMPARE(joined.right(3), text.right(3));
        // No letter outside the BMP is cut in half.
        const qsizetype cut = joined.indexOf(ellipsis);
        // The ellipsis is neither first nor last, since the start and end were kept, so its
        // neighbours exist.
        QVERIFY(!joined.at(cut - 1).isHighSurrogate());
        QVERIFY(!joined.at(cut + 1).isLowSurrogate());
    } else {
        // Nothing left out (blanks at the breaks aside).
        QCOMPARE(lines.join(QString()).remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
    }
}

void ElidedLabelTest::followsItsWidthAndNeverWidensTheWindow()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new ElidedLabel(2);
    const QString text = QStringLiteral("/srv/") + QString(400, QLatin1Char('a')) + QStringLiteral("/ende.txt");
    label->setFullText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    layout->addStretch(1);
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The minimum width stays under 400 although the text has over 400 characters, so the label
    // does not force the window wider.
    QVERIFY(layout->minimumSize().width() < 400);
    QCOMPARE(window.width(), 400);
    QCOMPARE(label->text().split(QLatin1Char('\n')).size(), 2);
    QVERIFY(label->text().endsWith(QStringLiteral("/ende.txt")));
    // Two lines tall: the first line's height plus one line spacing for the second.
    QCOMPARE(label->height(), label->fontMetrics().height() + label->fontMetrics().lineSpacing());
    // The accessible name and the tooltip both carry the full text, while only part of it is
    // shown.
    QCOMPARE(accessibleName(label), text);
    QCOMPARE(label->toolTip(), text);

    // Wide enough for all of it: one line, nothing left out.
    window.resize(label->fontMetrics().horizontalAdvance(text) + 100, 200);
    // Lets the resize reach the label before its text is read.
    QCoreApplication::processEvents();
    QCOMPARE(label->text(), text);
    // Back to the height of a single line.
    QCOMPARE(label->height(), label->fontMetrics().height());
}

QTEST_MAIN(ElidedLabelTest)
#include "tst_ElidedLabel.moc"
