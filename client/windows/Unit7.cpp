/*
 * Builds one fixed-size dialog whose two views share the space under a banner, so switching view
 * only changes which labels are visible and what the caption says. The constructor reads the shop
 * address first, because both the banner and the link label are made from it, and ends in the help
 * view. A later address change refreshes the stored copy, the label and the banner together; a
 * click on the link opens the stored copy.
 */
#include "Unit7.h"

#include "Settings.h"
#include "ShopBanner.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

TForm7* Form7 = nullptr;

namespace {
// The first line of either view, just under the banner.
constexpr int firstLine = 172;
}

TForm7::TForm7(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Справка"));
    setFixedSize(681, 265);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);

    m_shopWebAddress = Settings().value(QLatin1String(Settings::ShopWebAddress));

    // The banner starts above the window, so its top edge is cut off.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, -16, ShopBanner::width, ShopBanner::height);
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(ShopBanner::image(m_shopWebAddress)));

    Label1 = addLabel("Label1", QStringLiteral("Ссылка на сайт  фирмы:"), firstLine);
    // Placed right after Label1 on the same line: the default left of 48, Label1's width, then a
    // gap of 6. With a Label1 140 pixels wide it starts at 194.
    Label2 = addLabel("Label2", m_shopWebAddress, firstLine, 48 + Label1->sizeHint().width() + 6);
    QPalette link = Label2->palette();
    link.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    Label2->setPalette(link);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setToolTip(QStringLiteral("Открыть сайт"));
    Label2->installEventFilter(this);
    Label3 = addLabel("Label3", QStringLiteral("Программа написана для магазина автозапчастей «Колватур» в городе Москве."),
                      firstLine + 24);
    Label4 = addLabel("Label4", QStringLiteral("Программа не предназначена для свободного распространения."),
                      firstLine + 40);
    Label5 = addLabel("Label5", QStringLiteral("Автор программы: Дмитрий Андреевич Ветров."), firstLine);
    Label6 = addLabel("Label6", QStringLiteral("Студент Московского колледжа связи, специальность «Программирование»."),
                      firstLine + 16);
    Label7 = addLabel("Label7", QStringLiteral("Программа написана зимой 2026 года."), firstLine + 32);
    showHelpView();
}

TForm7::~TForm7()
{
    // Another instance may have been made the global one; only the dialog that Form7 points to
    // clears it.
    if (Form7 == this)
        Form7 = nullptr;
}

QLabel* TForm7::addLabel(const char* name, const QString& text, int top, int left)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    // No layout manages the labels, so each must be sized to its text here or long lines would be
    // cut off.
    label->adjustSize();
    return label;
}

void TForm7::setHelpLabelsVisible(bool visible)
{
    for (QLabel* label : {Label1, Label2, Label3, Label4})
        label->setVisible(visible);
}

void TForm7::setAuthorLabelsVisible(bool visible)
{
    for (QLabel* label : {Label5, Label6, Label7})
        label->setVisible(visible);
}

void TForm7::showHelpView()
{
    // The two sets overlap on screen, both starting at firstLine, so one must be hidden whenever
    // the other is shown.
    setAuthorLabelsVisible(false);
    setHelpLabelsVisible(true);
    setWindowTitle(QStringLiteral("Справка"));
}

void TForm7::showAuthorView()
{
    setWindowTitle(QStringLiteral("Автор"));
    setAuthorLabelsVisible(true);
    setHelpLabelsVisible(false);
}

void TForm7::setShopWebAddress(const QString& address)
{
    m_shopWebAddress = address;
    Label2->setText(address);
    // The label keeps its old size when its text changes; without this a longer address would be
    // clipped and its end would not be clickable.
    Label2->adjustSize();
    Image1->setPixmap(QPixmap::fromImage(ShopBanner::image(address)));
}

// The shop's configuration holds a bare host name; a browser needs a scheme.
// Whether a browser could be started is not reported: the dialog stays open.
void TForm7::Label2Click()
{
    QDesktopServices::openUrl(QUrl::fromUserInput(m_shopWebAddress));
}

// A label has no click of its own: a left button released over it is one.
bool TForm7::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The label that took the press also gets the release, even with the pointer dragged
        // elsewhere; the rectangle test lets the user cancel a click that way.
        if (mouse->button() == Qt::LeftButton && Label2->rect().contains(mouse->position().toPoint())) {
            Label2Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
