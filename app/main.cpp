/*
 * Runs the program from the command line to the event loop. The arguments are judged first, while
 * no application object exists, and a run that only asks for help or the version, or is refused,
 * ends there with status 0 or 2. Otherwise the application object, the language, the style and the
 * main window are made in that order, since each step relies on the ones before it. The language
 * asked for passes from the first step to the later ones through a string that stays empty when
 * the option is absent.
 */
#include "Application.h"
#include "Language.h"
#include "MainU.h"
#include "ProgramIdentity.h"
#include "RightToLeftStyle.h"

#include <QStyle>

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// --help and --version answer on the terminal, before any window (or display) is needed.
// Returns the exit status when the program is to end here; `language` gets --language's value.
std::optional<int> answerCommandLine(int argc, char **argv, QString &language)
{
    QStringList arguments;
    // The program's own name goes in too: parse() takes the first entry for it and skips it.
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
    const QCommandLineOption languageOption(
        QStringLiteral("language"),
        QStringLiteral("The interface's language: fa (Persian) or en (English). Without it, the "
                       "LANGUAGE variable's, or the system's."),
        QStringLiteral("fa|en"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(languageOption);
    // Qt's own options (-platform offscreen, -style Fusion, ...) are QApplication's to take;
    // they are known here so that anything else is refused.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // These take a value, and the parser has to know that: in "-platform offscreen" the second
    // word would otherwise count as a positional argument and the run would be refused.
    for (const char *name : {"platform",
                             "platformpluginpath",
                             "platformtheme",
                             "plugin",
                             "qmljsdebugger",
                             "qwindowgeometry",
                             "qwindowicon",
                             "qwindowtitle",
                             "session",
                             "display",
                             "geometry",
                             "style",
                             "stylesheet",
                             "title",
                             "name",
                             "visual",
                             "fn",
                             "bg",
                             "fg",
                             "btn",
                             "im",
                             "inputstyle"}) {
        QCommandLineOption qtOption(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }
    // Plain switches without a value: a word after one of them is a positional argument and is
    // refused below.
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption qtOption(QString::fromLatin1(name));
        qtOption.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qtOption);
    }
    // parse() only reports, where process() would end the program itself and needs an application
    // object.
    const bool parsed = parser.parse(arguments);
    // This comes before help and version, so "--help extra" prints the error and returns 2, not
    // the help text.
    if (!parsed || !parser.positionalArguments().isEmpty()) {
        const QString why = parsed ? QStringLiteral("Unexpected argument '%1'.")
                                         .arg(parser.positionalArguments().constFirst())
                                   : parser.errorText();
        std::fprintf(stderr, "ostra12: %s\nTry 'ostra12 --help'.\n", qPrintable(why));
        return 2;
    }
    language = parser.value(languageOption);
    // A wrong language is refused only when the option was given; without it, main makes the
    // choice with an empty string.
    if (parser.isSet(languageOption) && !ostra::chooseLanguage(language)) {
        std::fprintf(stderr, "ostra12: --language takes fa or en, not '%s'.\n",
                     qPrintable(language));
        return 2;
    }
    if (parser.isSet(help)) {
        // No application object yet to name the program in the usage line.
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                        QStringLiteral("ostra12"))),
                   stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("ostra12 %s\n", qPrintable(ostra::programIdentity().text()));
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QString language;
    if (const std::optional<int> status = answerCommandLine(argc, argv, language)) {
        return *status;
    }
    ostra::Application app(argc, argv);
    // English is the fallback when no language could be chosen. This has to precede the style,
    // which depends on the language in force, and the window.
    ostra::applyLanguage(
        ostra::chooseLanguage(language).value_or(ostra::InterfaceLanguage::English));
    if (ostra::persianInterface()) {
        // The proxy is given the current style's name and so makes a base style of its own, rather
        // than sharing the one that setStyle replaces. The application owns the proxy from here
        // on.
        QApplication::setStyle(new RightToLeftStyle(QApplication::style()->name()));
    }
    // Declared after the application object so that it is destroyed before it: widgets must not
    // outlive the application.
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
