#include "dialogs/ProgramFileName.h"

#include <QFileInfo>
#include <QRegularExpression>

// "/x/song" with suffix "pro" becomes "/x/song.pro" when saving; a name with a suffix is returned
// unchanged.
QString ProgramFileName::withSuffix(const QString& path, const QString& suffix, bool save)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    if (!save && QFileInfo::exists(path))
        return path;
    return path + QLatin1Char('.') + suffix;
}

QString ProgramFileName::filterSuffix(const QString& filter)
{
    // The first "*.word" in the filter; with no match captured gives an empty string.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    return pattern.match(filter).captured(1);
}
