// Suppressions that the thread sanitizer reads from every test program (other builds never
// call this function).
// QtGui converts, scales and paints large images on a pool of threads of its own (QThread,
// QWaitCondition, QThreadPool). The Debian Qt libraries are not instrumented, so the
// sanitizer cannot see how Qt hands that work over and reports races inside Qt. None of our
// code runs on those threads; our own worker threads (protocol engine, simulated device) are
// std::thread and stay fully checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Gui.so\n"
           "race:libQt6Core.so\n";
}
