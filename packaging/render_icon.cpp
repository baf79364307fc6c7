// Renders an SVG picture into square PNG files at build time, one per size:
//   kelvo_render_icon SVG OUT_PREFIX SIZE...   writes OUT_PREFIX<SIZE>.png
// (the hicolor icon theme wants each size as its own bitmap).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SVG OUT_PREFIX SIZE...\n", argv[0]);
        return 2;
    }
    // No display is needed: the picture is drawn into memory.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 4096) {
            std::fprintf(stderr, "bad size %s\n", argv[i]);
            return 2;
        }
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        svg.render(&p, QRectF(0, 0, size, size));
        p.end();
        const QString out = QString::fromLocal8Bit(argv[2]) + QString::number(size) + ".png";
        if (!img.save(out, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", out.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
