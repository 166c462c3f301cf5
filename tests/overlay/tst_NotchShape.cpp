#include "overlay/NotchShape.h"

#include <QTest>

namespace {

QPointF point(const QPainterPath &path, int index)
{
    const QPainterPath::Element e = path.elementAt(index);
    return { e.x, e.y };
}

// The ends of every segment, in order; a segment of no length is not stored.
QList<QPointF> ends(const QPainterPath &path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type != QPainterPath::CurveToElement
            && (e.type != QPainterPath::CurveToDataElement
                || (i + 1 < path.elementCount()
                    && path.elementAt(i + 1).type != QPainterPath::CurveToDataElement)))
            points.append({ e.x, e.y });
    }
    return points;
}

} // namespace

class tst_NotchShape : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outline()
    {
        const QPainterPath path = NotchShape { 8, 12 }.path(QRectF(10, 0, 272, 33));
        // move, 2 x quad (control, end) x 4 corners, 3 lines, close back to the start
        QCOMPARE(point(path, 0), QPointF(10, 0));
        QCOMPARE(path.elementAt(1).type, QPainterPath::CurveToElement);
        // A quadratic curve is stored as the cubic with controls two thirds of the way to its
        // own control point.
        auto third = [](QPointF from, QPointF control) { return from + (control - from) * 2 / 3; };
        QCOMPARE(point(path, 1), third({ 10, 0 }, { 18, 0 }));
        QCOMPARE(point(path, 2), third({ 18, 8 }, { 18, 0 }));
        QCOMPARE(point(path, 3), QPointF(18, 8));
        QCOMPARE(point(path, 4), QPointF(18, 21));
        QCOMPARE(point(path, 5), third({ 18, 21 }, { 18, 33 }));
        QCOMPARE(point(path, 7), QPointF(30, 33));
        QCOMPARE(point(path, 8), QPointF(262, 33));
        QCOMPARE(point(path, 9), third({ 262, 33 }, { 274, 33 }));
        QCOMPARE(point(path, 11), QPointF(274, 21));
        QCOMPARE(point(path, 12), QPointF(274, 8));
        QCOMPARE(point(path, 13), third({ 274, 8 }, { 274, 0 }));
        QCOMPARE(point(path, 15), QPointF(282, 0));

        // Inside the body, outside beside the flares, and the flares meet the top edge.
        QVERIFY(path.contains(QPointF(146, 16)));
        QVERIFY(!path.contains(QPointF(12, 20)));
        QVERIFY(!path.contains(QPointF(280, 20)));
        QVERIFY(path.contains(QPointF(16, 1)));
        QVERIFY(!path.contains(QPointF(12, 0.5)));
        // Rounded bottom corners leave the very corner out.
        QVERIFY(!path.contains(QPointF(18.5, 32.5)));
    }

    void clamps_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::newRow("every pill size") << QRectF(0, 0, 272, 33) << 8.0 << 12.0;
        QTest::newRow("16 x 20 still full") << QRectF(0, 0, 16, 20) << 8.0 << 12.0;
        QTest::newRow("narrow: flares meet") << QRectF(0, 0, 10, 40) << 5.0 << 12.0;
        QTest::newRow("low") << QRectF(0, 0, 100, 15) << 8.0 << 7.0;
        QTest::newRow("lower than the flares") << QRectF(0, 0, 100, 5) << 8.0 << -3.0;
    }
    void clamps()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, top);
        QFETCH(double, bottom);
        const QList<QPointF> points = ends(NotchShape { 8, 12 }.path(rect));
        QVERIFY(points.contains(QPointF(rect.left() + top, rect.top() + top)));
        QVERIFY(points.contains(QPointF(rect.left() + top, rect.bottom() - bottom)));
        QVERIFY(points.contains(QPointF(rect.left() + top + bottom, rect.bottom())));
        QVERIFY(points.contains(QPointF(rect.right() - top - bottom, rect.bottom())));
        QVERIFY(points.contains(QPointF(rect.right(), rect.top())));
    }
};

QTEST_APPLESS_MAIN(tst_NotchShape)
#include "tst_NotchShape.moc"
