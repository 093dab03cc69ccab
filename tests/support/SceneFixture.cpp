#include "SceneFixture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRandomGenerator>

namespace folby::test {

QImage SceneFixture::scene(quint32 seed, int width, int height)
{
    QRandomGenerator random(seed);
    auto colour
        = [&] { return QColor(random.bounded(256), random.bounded(256), random.bounded(256)); };
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(random.bounded(width), 0, random.bounded(width), height);
    sky.setColorAt(0, colour());
    sky.setColorAt(1, colour());
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    const int shapes = 6 + random.bounded(6);
    for (int i = 0; i < shapes; ++i) {
        painter.setBrush(colour());
        const int w = width / 8 + random.bounded(width / 2);
        const int h = height / 8 + random.bounded(height / 2);
        const int x = random.bounded(width) - w / 2;
        const int y = random.bounded(height) - h / 2;
        switch (random.bounded(3)) {
        case 0:
            painter.drawEllipse(x, y, w, h);
            break;
        case 1:
            painter.drawRect(x, y, w, h);
            break;
        default: {
            QPolygonF triangle;
            triangle << QPointF(x, y + h) << QPointF(x + w, y + h) << QPointF(x + w / 2.0, y);
            painter.drawPolygon(triangle);
        }
        }
    }
    painter.end();
    // Grain, as a sensor adds it.
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int d = random.bounded(17) - 8;
            line[x] = qRgb(qBound(0, qRed(line[x]) + d, 255), qBound(0, qGreen(line[x]) + d, 255),
                qBound(0, qBlue(line[x]) + d, 255));
        }
    }
    return image;
}

QImage SceneFixture::variant(const QImage &scene, Variant variant)
{
    switch (variant) {
    case Variant::halfSize:
        return scene.scaled(scene.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    case Variant::brighter: {
        QImage image = scene.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(qMin(255, qRed(line[x]) * 11 / 10 + 12),
                    qMin(255, qGreen(line[x]) * 11 / 10 + 12),
                    qMin(255, qBlue(line[x]) * 11 / 10 + 12));
        }
        return image;
    }
    case Variant::shifted: {
        // The frame moved by 2 % to the right and down, the edge filled from the scene.
        const int dx = scene.width() / 50;
        const int dy = scene.height() / 50;
        QImage image = scene.copy();
        QPainter painter(&image);
        painter.drawImage(dx, dy, scene, 0, 0, scene.width() - dx, scene.height() - dy);
        return image;
    }
    case Variant::same:
    case Variant::lowQuality:
    case Variant::png:
        return scene;
    }
    return scene;
}

bool SceneFixture::save(const QImage &image, const QString &path, Variant variant)
{
    if (variant == Variant::png)
        return image.save(path, "PNG");
    return image.save(path, "JPEG", variant == Variant::lowQuality ? 35 : 90);
}

} // namespace folby::test
