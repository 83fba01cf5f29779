// korvina-appicon DIR NAME SIZE...: writes DIR/<size>x<size>/apps/NAME.png
// for every SIZE, as an icon theme lays its files out.
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "host/gui/app_icon.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "Usage: korvina-appicon DIR NAME SIZE...\n");
        return 2;
    }
    // Drawing needs the toolkit but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "korvina-appicon: not a size: %s\n", argv[i]);
            return 2;
        }
        const QString apps = QStringLiteral("%1/%2x%2/apps").arg(dir).arg(size);
        const QString file = apps + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(apps) || !korvina::gui::AppIconPixmap(size).save(file, "PNG")) {
            std::fprintf(stderr, "korvina-appicon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
