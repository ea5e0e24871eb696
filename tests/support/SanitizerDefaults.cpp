// Sanitizer settings compiled into every test program, so a sanitizer build's tests need no
// environment (under xvfb-run too). Each runtime calls its own function; other builds never do.

// Qt and GLib are not built with the thread sanitizer. It cannot see how they hand work between
// their own threads (QMutex waits on futexes it does not intercept), so the memcpy, malloc and
// free calls they make through its interceptors look like races: in QtGui's thread pool that
// scales and paints large images, in Qt's posted-event queue, in GLib's main loop on Qt's D-Bus
// thread. Matching and counting those reports made a test run a hundred times slower.
// called_from_lib stops the sanitizer from checking the calls these libraries make themselves;
// every access and call of our own code stays checked, also when Qt's event loop runs it.
// (ignore_noninstrumented_modules would also stop it for the test program itself: this runtime
// counts no module as instrumented on Linux.)
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n"
           "called_from_lib:libglib-2.0.so\n";
}

// On Qt's xcb platform, Qt's D-Bus thread talks to the session bus, and libdbus-1 still holds
// the buffer it read the bus into when the program exits; the leak checker reports that block.
// Only Qt's D-Bus thread calls libdbus-1, never our code.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
