// The picture button, the labelled edit and the background picture: what a
// window relies on when it places them.
#include "BackgroundImage.h"
#include "BackgroundPicture.h"
#include "KolvaturTestMain.h"
#include "LabeledEdit.h"
#include "PictureButton.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// Green must beat both red and blue by more than 30, so white, grey and faint tints do not count:
// (200, 240, 200) passes because 240 > 230, (255, 255, 255) fails.
bool isGreen(QRgb c)
{
    return qGreen(c) > qRed(c) + 30 && qGreen(c) > qBlue(c) + 30;
}

// Samples every second pixel in both directions, so the result is at most about a quarter of the
// area: a 97 by 39 picture gives 49 * 20 = 980 samples.
int greenPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            n += isGreen(img.pixel(x, y));
    return n;
}
}

// Each test builds its own window and widgets and reads the result through geometry, properties or
// grabbed pixels, so no state passes from one test to the next.
class PictureWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void pictureButtonShowsItsWordOnlyInThePicture()
    {
        QWidget window;
        PictureButton button(QStringLiteral("Поиск"), &window);
        button.setObjectName(QStringLiteral("BitBtn1"));
        button.resize(97, 39);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(button.objectName(), QStringLiteral("BitBtn1"));
        // With an empty text the push button has no caption of its own to paint over the picture;
        // the word has to reach the user through the drawing, the accessible name and the tooltip.
        QCOMPARE(button.text(), QString());
        QCOMPARE(button.accessibleName(), QStringLiteral("Поиск"));
        QCOMPARE(button.toolTip(), QStringLiteral("Поиск"));
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        const QImage picture = button.grab().toImage();
        // The limit uses the full area while the count uses a quarter of it. At a device pixel
        // ratio of 1 that is 97 * 39 / 8 = 472 of 980 samples, so nearly half of the picture must
        // be green.
        QVERIFY(greenPixels(picture) > picture.width() * picture.height() / 8);
        // The word is drawn in: a button with another word looks different.
        PictureButton other(QStringLiteral("Выход"), &window);
        // The size must match the first button, since QImage calls pictures of different sizes
        // unequal whatever is drawn in them.
        other.resize(97, 39);
        QVERIFY(other.grab().toImage() != picture);

        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void givenHintReplacesTheWordAsTooltip()
    {
        PictureButton button(QStringLiteral("OK"));
        button.setHint(QStringLiteral("Сохранить изменения"));
        // A word set after the hint must not push the hint out; clearing the hint then falls back
        // to the current word, not to the "OK" given at construction.
        button.setWord(QStringLiteral("Да"));
        QCOMPARE(button.toolTip(), QStringLiteral("Сохранить изменения"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Да"));
        button.setHint({});
        QCOMPARE(button.toolTip(), QStringLiteral("Да"));
    }

    void labelStaysAboveTheEditWhereverItGoes()
    {
        QWidget window;
        window.resize(400, 300);
        LabeledEdit edit(QStringLiteral("Введите данные"), &window);
        edit.setObjectName(QStringLiteral("LabeledEdit1"));
        edit.setGeometry(100, 80, 150, 24);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLabel* label = edit.editLabel();
        // The label is a sibling of the edit, not its child, so Qt does not move, hide or disable
        // it along with the edit. LabeledEdit has to pass each of these on, which the steps below
        // check one by one.
        QCOMPARE(label->parentWidget(), &window);
        QCOMPARE(label->text(), QStringLiteral("Введите данные"));
        QVERIFY(label->isVisible());
        QCOMPARE(label->x(), 100);
        QVERIFY(label->geometry().bottom() < 80);

        edit.move(20, 200);
        QCOMPARE(label->x(), 20);
        // The label must end within 181 to 199, just above the edit's new top at 200.
        QVERIFY(label->geometry().bottom() < 200 && label->geometry().bottom() > 180);
        edit.hide();
        QVERIFY(!label->isVisible());
        edit.show();
        QVERIFY(label->isVisible());
        edit.setEnabled(false);
        QVERIFY(!label->isEnabled());
    }

    void backgroundPictureIsWhiteAboveAGreenWave()
    {
        const QImage img = BackgroundPicture::image();
        QCOMPARE(img.size(), QSize(1600, 1200));
        QCOMPARE(img.pixel(10, 10), qRgb(255, 255, 255));
        QCOMPARE(img.pixel(800, 400), qRgb(255, 255, 255));
        QVERIFY(isGreen(img.pixel(800, 1190)));
        // A wave, not a flat band: the green starts at different heights across.
        auto greenTop = [&img](int x) {
            // Scans down from the top, so the result is the first green row of that column, or -1
            // where there is none.
            for (int y = 0; y < img.height(); ++y)
                if (isGreen(img.pixel(x, y)))
                    return y;
            return -1;
        };
        QVERIFY(std::abs(greenTop(200) - greenTop(700)) > 40);
    }

    void backgroundFillsItsParentBeneathEveryControl()
    {
        QWidget tab;
        // Qt stacks a new child above its earlier siblings, so this button would be covered unless
        // the image places itself at the bottom.
        auto* before = new QPushButton(QStringLiteral("before"), &tab);
        auto* image = new BackgroundImage(&tab);
        image->setObjectName(QStringLiteral("Image1"));
        auto* after = new QPushButton(QStringLiteral("after"), &tab);
        after->move(0, 50);
        tab.resize(640, 480);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QCOMPARE(image->geometry(), QRect(0, 0, 640, 480));
        QCOMPARE(tab.childAt(before->geometry().center()), before);
        QCOMPARE(tab.childAt(after->geometry().center()), after);
        // No button reaches this point, so the image itself is found there.
        QCOMPARE(tab.childAt(600, 400), image);
        tab.resize(900, 700);
        QCOMPARE(image->size(), QSize(900, 700));
        const QImage shown = tab.grab().toImage();
        QVERIFY(isGreen(shown.pixel(450, 690)));
    }
};

KOLVATUR_TEST_MAIN(PictureWidgetsTest)
#include "tst_picturewidgets.moc"
