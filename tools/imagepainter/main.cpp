#include "CImagePainter.h"

#include <QGuiApplication>

#include <cstdio>

// sonvale-imagepainter <folder>: paints every image of the resource collection into <folder>.
int main(int argc, char** argv)
{
    // Lettering needs the font database, hence a GUI application, but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sonvale-imagepainter <output folder>\n");
        return 2;
    }
    return CImagePainter::paintAll(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
