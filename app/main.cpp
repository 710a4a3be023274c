#include "Application.h"
#include "MainU.h"

int main(int argc, char **argv)
{
    ostra::Application app(argc, argv);
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
