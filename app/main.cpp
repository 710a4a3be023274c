#include "Application.h"
#include "MainU.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// --help and --version answer on the terminal, before any window (or display) is needed.
// Returns the exit status when the program is to end here.
std::optional<int> answerCommandLine(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Listens on a serial port to the recording device and shows each transfer's records as "
        "lines of a report, to save as a Windows-1256 text file."));
    const QCommandLineOption help({"h", "help"}, QStringLiteral("Show this text."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    // Qt's own options (-platform, -style, ...) are for QApplication to take.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const bool parsed = parser.parse(arguments);
    if (parsed && parser.isSet(help)) {
        // No application object yet to name the program in the usage line.
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                        QStringLiteral("ostra12"))),
                   stdout);
        return 0;
    }
    if (parsed && parser.isSet(version)) {
        std::printf("ostra12 %s\n", OSTRA12_VERSION);
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> status = answerCommandLine(argc, argv)) {
        return *status;
    }
    ostra::Application app(argc, argv);
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
