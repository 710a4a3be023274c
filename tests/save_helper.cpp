// Saves a large report with the program's own saving code, so that a test can kill it part-way.
// usage: save_helper PATH MEGABYTES

#include "ReportFile.h"
#include "Windows1256.h"
#include "WorkedExample.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_helper PATH MEGABYTES\n");
        return 2;
    }
    const int megabytes = std::atoi(argv[2]);
    const QString line = ostra::test::exampleLine(1);
    QString text;
    text.reserve(qsizetype(megabytes) << 20);
    while (text.size() < (qsizetype(megabytes) << 20)) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    const QByteArray bytes = ostra::toWindows1256(text).value();
    std::printf("saving\n");
    std::fflush(stdout);
    ostra::saveReportFile(bytes, QString::fromLocal8Bit(argv[1]));
    return 0;
}
