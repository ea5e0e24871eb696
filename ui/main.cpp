#include "device/CQuilla6.h"
#include "resources/SonvaleResources.h"
#include "ui/CMainWindow.h"
#include "ui/Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    initSonvaleResources();
    g_core = new CQuilla6;

    int result = 0;
    {
        QApplication app(argc, argv);
        applyApplicationFont();
        {
            CMainWindow window;
            showMainWindow(&window);
            result = app.exec();
        }
        // The window and its panels are gone; stopping the core now joins the engines'
        // workers, so a search or a connection still under way ends cleanly.
        delete g_core;
        g_core = nullptr;
    }
    return result;
}
