#pragma once

#include <QGuiApplication>
#include <QString>

// The tests of test_desktop run twice: offscreen, and on an X server under xvfb-run with Qt's
// xcb platform. The X run sets SONVALE_X11_MISSING when xvfb-run is not installed; its tests
// then report themselves skipped.
inline bool x11RunWithoutServer()
{
    return qEnvironmentVariableIsSet("SONVALE_X11_MISSING");
}

inline bool onX11()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}
