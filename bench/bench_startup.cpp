// Time from the program's start to its window shown, offscreen: the application object, the
// window with FormCreate (reading the settings, storing them, opening the port) and the first
// exposure. The port is a pseudo-terminal linked as Com1 in a private settings folder.

#include "Application.h"
#include "MainU.h"
#include "PseudoTerminal.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Seconds since this process was started, from the kernel's own record of it.
double secondsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto afterName = content.rfind(')');
    std::istringstream fields(content.substr(afterName + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) { // field 22 is the start time in clock ticks since boot
        fields >> field;
    }
    const double started = std::stod(field) / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - started;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer inMain;
    inMain.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    qputenv("XDG_STATE_HOME", settings.path().toUtf8()); // its own journal, and an empty one
    qputenv("XDG_DATA_HOME", settings.path().toUtf8());  // its own archive
    ostra::PseudoTerminal line;
    ostra::linkComPort(1, line.serialPath());

    ostra::Application app(argc, argv);
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    std::printf("start to window shown    %.0f ms (from process start, 10 ms resolution)\n",
                secondsSinceProcessStart() * 1000);
    std::printf("main() to window shown   %.1f ms\n", double(inMain.nsecsElapsed()) / 1e6);

    // Then idle, port open and nothing arriving: what the window costs while it waits.
    if (qEnvironmentVariableIsSet("OSTRA12_BENCH_IDLE")) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer idle;
        idle.start();
        QEventLoop loop; // not QTest::qWait, whose polling costs CPU of its own
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const auto seconds = [](const rusage &u) {
            return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        std::printf("idle CPU                 %.2f%% over %.0f s\n",
                    100 * (seconds(after) - seconds(before)) / (double(idle.elapsed()) / 1000),
                    double(idle.elapsed()) / 1000);
    }
    return 0;
}
