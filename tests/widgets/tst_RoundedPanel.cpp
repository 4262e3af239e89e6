/*
 * Checks that a capsule panel rounds its ends by half its height and not by its radius. It renders
 * the same 120-wide panel with and without the capsule flag into transparent images and compares
 * the alpha of chosen pixels.
 */
#include "widgets/RoundedPanel.h"

#include <QImage>
#include <QTest>

class tst_RoundedPanel : public QObject {
    Q_OBJECT

private slots:
    void capsuleIsRoundedByHalfItsHeight_data();
    void capsuleIsRoundedByHalfItsHeight();
};

void tst_RoundedPanel::capsuleIsRoundedByHalfItsHeight_data()
{
    // Each row pairs a panel height with a pixel near the top-left corner that a radius of 4
    // covers and a half-circle end leaves out.
    QTest::addColumn<int>("height");
    QTest::addColumn<QPoint>("cutOff");
    QTest::newRow("24 high") << 24 << QPoint(2, 2);
    QTest::newRow("40 high") << 40 << QPoint(4, 4);
}

void tst_RoundedPanel::capsuleIsRoundedByHalfItsHeight()
{
    QFETCH(int, height);
    QFETCH(QPoint, cutOff);
    const auto drawn = [height](bool capsule) {
        RoundedPanel panel;
        panel.resize(120, height);
        // A black fill with an invalid outline of width 0 and no shadow, so the shape covers the
        // whole widget.
        panel.setLook({Qt::black, QColor(), 0, 4, QColor(), 0, capsule});
        QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // Both ends are half circles, whatever the radius says: the corner that the radius of 4
    // fills stays empty, while the middle of either end is filled.
    const QImage capsule = drawn(true);
    QCOMPARE(qAlpha(drawn(false).pixel(cutOff)), 255);
    QCOMPARE(qAlpha(capsule.pixel(cutOff)), 0);
    // The same pixel mirrored into the bottom-right corner, so both ends are checked.
    QCOMPARE(qAlpha(capsule.pixel(120 - 1 - cutOff.x(), height - 1 - cutOff.y())), 0);
    QCOMPARE(qAlpha(capsule.pixel(1, height / 2)), 255);
    QCOMPARE(qAlpha(capsule.pixel(118, height / 2)), 255);
}

QTEST_MAIN(tst_RoundedPanel)
#include "tst_RoundedPanel.moc"
