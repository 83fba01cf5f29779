#include "host/gui/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korvina::gui {

namespace {

QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    // The disc: the navy and cyan of the reader's own colour scheme.
    p.setPen(QPen(QColor(0, 0, 128), s / 32));
    p.setBrush(QColor(0, 96, 192));
    p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));

    // The letter: an envelope with its flap.
    const QRectF letter(s * 0.18, s * 0.3, s * 0.64, s * 0.42);
    p.setPen(QPen(QColor(0, 0, 128), std::max<qreal>(1, s / 24)));
    p.setBrush(QColor(255, 255, 240));
    p.drawRect(letter);
    QPainterPath flap;
    flap.moveTo(letter.topLeft());
    flap.lineTo(letter.center().x(), letter.top() + letter.height() * 0.6);
    flap.lineTo(letter.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);

    // A cyan stamp in the corner.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 255, 255));
    p.drawRect(QRectF(letter.right() - s * 0.14, letter.top() + s * 0.04, s * 0.1, s * 0.1));
    return pixmap;
}

}  // namespace

QPixmap AppIconPixmap(int size) {
    return DrawIcon(size);
}

// Not cached: pixmaps must not outlive the application object, and the icon
// is asked for only a few times in a run.
QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48, 64})
        icon.addPixmap(DrawIcon(size));
    return icon;
}

}  // namespace korvina::gui
