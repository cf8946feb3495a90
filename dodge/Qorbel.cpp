#include "Unit2.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Form2 = new TForm2;
    Form2->setAttribute(Qt::WA_DeleteOnClose);
    Form2->show();
    return app.exec();
}
