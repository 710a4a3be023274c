// The reference for start-up: a minimal Qt Widgets program that shows one window, built the way
// the program is. With --button the window is Qt's own first tutorial program, a push button
// that says "Hello world!". With --text the window holds a line of text and a button: the least
// window that sets up fonts and lays text out before it is shown, as any window with words does.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--button") == 0) {
        QPushButton hello(QStringLiteral("Hello world!"));
        hello.setWindowTitle(QStringLiteral("hello button"));
        hello.show();
        return app.exec();
    }
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QWidget window;
    window.setWindowTitle(text ? QStringLiteral("hello text") : QStringLiteral("hello"));
    window.resize(688, 480);
    if (text) {
        auto *view = new QPlainTextEdit(QStringLiteral("hello"), &window);
        view->setGeometry(0, 0, 553, 446);
        auto *button = new QPushButton(QStringLiteral("&Save"), &window);
        button->setGeometry(583, 208, 75, 25);
    }
    window.show();
    return app.exec();
}
