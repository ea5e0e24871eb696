/*
 * Collects the start-up helpers: desktop centring, style-sheet loading, the default font, and the
 * sequence that refreshes the device observers before centring, styling and showing the main
 * window.
 */
#include "ui/Startup.h"

#include "device/CQuilla6.h"
#include "device/CRemoteDevice.h"
#include "device/CommandCode.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

QPoint centredPosition(const QSize& window, const QSize& desktop)
{
    // A window of 800x600 on a desktop of 1920x1080 gives ((1920-800)/2, (1080-600)/2) = (560,
    // 240).
    return QPoint((desktop.width() - window.width()) / 2, (desktop.height() - window.height()) / 2);
}

QString loadStyleSheet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

void applyApplicationFont()
{
    QFont font(QStringLiteral("Liberation Sans"), 8);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}

void showMainWindow(QWidget* window)
{
    g_core->device()->refreshObservers(CMD_REFRESH_ALL, 0, 0);

    // The client area is centred on the whole desktop; the frame is not counted.
    QSize desktop = window->size();
    // Without a primary screen the desktop equals the window size, so the corner falls at (0, 0).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        desktop = screen->virtualGeometry().size();
    window->setGeometry(QRect(centredPosition(window->size(), desktop), window->size()));

    const QString styleSheet = loadStyleSheet(QStringLiteral(":/stylesheet/stylesheet.txt"));
    // An unreadable style sheet leaves the default style in place.
    if (!styleSheet.isEmpty())
        window->setStyleSheet(styleSheet);

    window->setVisible(true);
}
