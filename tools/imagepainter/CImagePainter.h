#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

// The list of every image of the resource collection, with its size and how it is painted.
class CImagePainter
{
public:
    struct Entry
    {
        QString path;       // relative to the collection root, e.g. "sliders/images/ratio.png"
        int width;
        int height;
        bool alpha;         // false only for the window background
        std::function<QImage()> paint;
    };

    static const std::vector<Entry>& entries();

    // Paints every entry into `folder`, keeping the collection's sub-folders. Returns false
    // and names the culprit on stderr when an image has the wrong size or cannot be saved.
    static bool paintAll(const QString& folder);
};
