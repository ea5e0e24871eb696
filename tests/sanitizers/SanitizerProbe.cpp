// Runs one fault that a sanitizer build must report in our own code, or lets Qt's own threads
// work, which it must not report. The sanitizer settings are the test programs' own
// (support/SanitizerDefaults.cpp); CTest reads the report from the output.
// Usage: sanitizer_probe race-in-event-loop | copy-race-in-event-loop | qt-image-threads |
//        leak-in-event-loop
#include <QCoreApplication>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

namespace {

int g_shared = 0;
char g_buffer[256];
const char g_source[256] = "the same bytes from two threads";
// A length the compiler cannot see, so the copies go through the library's memcpy.
volatile std::size_t g_length = sizeof g_buffer;
char* volatile g_lost = nullptr;

__attribute__((noinline)) void bumpShared()
{
    ++g_shared;
}

__attribute__((noinline)) void copyIntoShared()
{
    std::memcpy(g_buffer, g_source, g_length);
}

__attribute__((noinline)) void allocateAndLose()
{
    g_lost = new char[4096];
    g_lost = nullptr;
}

// Runs `inLoop` from a timer of Qt's event loop, so Qt's frames lie below it on the stack,
// while `inWorker` runs in a thread of our own without any order between the two.
int runFromEventLoop(int argc, char** argv, const std::function<void()>& inLoop,
                     const std::function<void()>& inWorker = std::function<void()>())
{
    QCoreApplication app(argc, argv);
    std::thread worker;
    if (inWorker)
        worker = std::thread(inWorker);
    QTimer::singleShot(0, &app, [&] {
        inLoop();
        QCoreApplication::exit(0);
    });
    const int result = app.exec();
    if (worker.joinable())
        worker.join();
    return result;
}

// Smooth scaling and converting a large image run on Qt's thread pool.
int runQtImageThreads(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QImage image(1600, 1200, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    for (int i = 0; i < 4; ++i)
    {
        const QImage scaled = image.scaled(800 + 100 * i, 900, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (scaled.isNull() || converted.isNull())
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "race-in-event-loop") == 0)
        return runFromEventLoop(argc, argv, bumpShared, bumpShared);
    if (std::strcmp(mode, "copy-race-in-event-loop") == 0)
        return runFromEventLoop(argc, argv, copyIntoShared, copyIntoShared);
    if (std::strcmp(mode, "qt-image-threads") == 0)
        return runQtImageThreads(argc, argv);
    if (std::strcmp(mode, "leak-in-event-loop") == 0)
        return runFromEventLoop(argc, argv, allocateAndLose);
    std::fprintf(stderr, "unknown mode '%s'\n", mode);
    return 2;
}
