/*
 * Runs the splash: a painted picture, a progress bar moved by a 10 ms timer and a label naming the
 * stage. Showing the splash asks for activation; the activation, or the fallback timer if none
 * comes, calls FormActivate, which starts stage 1. Timer1Timer then moves through stages 1 to 5,
 * and stage 5 asks for the main window. Two flags join this with the data loading: the main window
 * appears once stage 5 has begun and the data is ready, whichever comes last.
 */
#include "Unit1.h"

#include "Unit2.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QTimer>

TForm1* Form1 = nullptr;

QPixmap splashPicture()
{
    QPixmap pix(243, 278);
    pix.fill(Qt::white);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 278);
    sky.setColorAt(0, QColor(0x1f, 0x6f, 0x3a));
    sky.setColorAt(1, QColor(0xe8, 0xf5, 0xe9));
    p.fillRect(pix.rect(), sky);

    QFont title(QStringLiteral("DejaVu Sans"), 22, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 12, 243, 40), Qt::AlignCenter, QStringLiteral("Kolvatur"));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    p.drawText(QRect(0, 48, 243, 20), Qt::AlignCenter, QStringLiteral("автозапчасти"));

    // A small car below the progress bar: body, cabin, windows and two wheels.
    p.translate(0, 14);
    // With the shift of 14 the cabin's top at 160 lands on y 174, below the progress bar's end at
    // 161, and the wheels reach down to 261 (230 + 17 + 14), just above Label1 at 264.
    QPainterPath body;
    body.addRoundedRect(QRectF(28, 190, 187, 38), 12, 12);
    QPainterPath cabin;
    cabin.moveTo(70, 192);
    cabin.lineTo(95, 160);
    cabin.lineTo(160, 160);
    cabin.lineTo(188, 192);
    cabin.closeSubpath();
    p.setPen(QPen(QColor(0x12, 0x40, 0x22), 2));
    p.setBrush(QColor(0xc6, 0x28, 0x28));
    // United, so that no outline runs between body and cabin.
    p.drawPath(body.united(cabin));
    p.setBrush(QColor(0xbb, 0xde, 0xfb));
    p.drawPolygon(QPolygonF({QPointF(80, 190), QPointF(99, 166), QPointF(126, 166), QPointF(126, 190)}));
    p.drawPolygon(QPolygonF({QPointF(132, 190), QPointF(132, 166), QPointF(157, 166), QPointF(178, 190)}));
    p.setBrush(QColor(0x21, 0x21, 0x21));
    p.drawEllipse(QPointF(70, 230), 17, 17);
    p.drawEllipse(QPointF(175, 230), 17, 17);
    p.setBrush(QColor(0x9e, 0x9e, 0x9e));
    p.drawEllipse(QPointF(70, 230), 7, 7);
    p.drawEllipse(QPointF(175, 230), 7, 7);
    return pix;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kolvatur DataBase"));
    // 8 pixels narrower than the picture, whose right edge is cut off.
    setFixedSize(235, 278);
    move(532, 327);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(splashPicture());
    Image1->setGeometry(0, 0, 243, 278);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(56, 144, 129, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAutoFillBackground(true);
    Label1->setBackgroundRole(QPalette::Dark);
    Label1->move(0, 264);

    // Ticks at the platform's default pace until the first activation; a tick
    // with stage 0 does nothing.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    // Window managers with focus-stealing prevention may never activate the
    // splash; it must still lead to the main window.
    m_activationFallback = new QTimer(this);
    m_activationFallback->setSingleShot(true);
    m_activationFallback->setInterval(ActivationFallbackMs);
    connect(m_activationFallback, &QTimer::timeout, this, &TForm1::FormActivate);
}

bool TForm1::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Armed before asking for focus: the activation may arrive at once and cancel it.
    m_activationFallback->start();
    // A borderless window is not always given focus by the window manager.
    activateWindow();
}

// Without the stop, a fallback still pending would start the sequence on a hidden splash and bring
// up the main window.
void TForm1::hideEvent(QHideEvent* event)
{
    m_activationFallback->stop();
    QWidget::hideEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Explicit, since Startup turned off quitting with the last window.
    QCoreApplication::quit();
}

void TForm1::FormActivate()
{
    m_activationFallback->stop(); // started: a pending fallback would start it twice
    Stage = 1;
    Timer1->setInterval(10);
    Timer1->start();
}

// Adds the step (the bar holds at its maximum) and tells whether the target is reached.
bool TForm1::advance(int step, int target)
{
    // The cap makes a target of 100 reachable from any value: a restart at 37 goes 47 and on to
    // 97, then 100. The targets of 90 are met exactly because completeStage has set the bar to 0
    // and the steps 30, 2 and 1 divide 90.
    ProgressBar1->setValue(std::min(ProgressBar1->value() + step, ProgressBar1->maximum()));
    return ProgressBar1->value() == target;
}

void TForm1::completeStage(double next, const QString& label)
{
    ProgressBar1->setValue(0);
    Stage = next;
    if (!label.isEmpty()) {
        Label1->setText(label);
        Label1->adjustSize();
    }
}

// The ifs run one after another, so the tick that ends a stage also takes the first step of the
// next. From an empty bar stage 1 ends on tick 10, stage 2 on 12, stage 3 on 56 and stage 4 on
// 145, about 1.45 s in.
void TForm1::Timer1Timer()
{
    if (Stage == 1 && advance(10, 100))
        completeStage(2, QString());
    if (Stage == 2 && advance(30, 90))
        completeStage(3, QStringLiteral("поиск базы данных"));
    if (Stage == 3 && advance(2, 90))
        completeStage(4, QStringLiteral("загрузка данных"));
    if (Stage == 4 && advance(1, 90))
        completeStage(5, QStringLiteral("завершение загружзки"));
    if (Stage == 5) {
        if (advance(5, 100))
            Timer1->stop();
        // Repeated on each stage 5 tick until the bar is full, so it has to bear being called
        // again.
        showMainWindow();
    }
}

void TForm1::setMainWindowReady(bool ready)
{
    m_mainWindowReady = ready;
    if (ready && m_mainWindowDue) {
        m_mainWindowDue = false;
        showMainWindow();
    }
}

void TForm1::showMainWindow()
{
    if (!m_mainWindowReady) {
        m_mainWindowDue = true;
        return;
    }
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
    const QDate today = QDate::currentDate();
    Form2->MonthCalendar1->setSelectedDate(today);
    Form2->DateTimePicker1->setDate(today);
    Form2->DateTimePicker2->setDate(today);
    // Hidden, not closed: close() would end the program.
    hide();
}
