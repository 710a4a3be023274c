// The reference for start-up: a minimal Qt Widgets program that shows one window, built the way
// the program is.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("hello"));
    window.resize(688, 480);
    window.show();
    return app.exec();
}
