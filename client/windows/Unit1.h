#pragma once
// The splash window, the application's main window: it plays the staged
// progress sequence, then shows the main window and hides itself. Closing it
// ends the program.
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    QLabel* Image1;
    QProgressBar* ProgressBar1;
    QLabel* Label1;
    QTimer* Timer1;

    // 0 before the first activation, 1..5 while the sequence runs, 5 after it.
    double Stage = 0;

    // How long a shown splash waits for its activation before it starts anyway.
    static constexpr int ActivationFallbackMs = 500;

    // While the data is still being read, the sequence's last stage leaves the
    // main window hidden; it is shown as soon as the data is ready, if that
    // stage has begun by then.
    void setMainWindowReady(bool ready);

public slots:
    void FormActivate();
    void Timer1Timer();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Starts the sequence when no activation follows a show.
    QTimer* m_activationFallback;
    bool m_mainWindowReady = true;
    bool m_mainWindowDue = false; // the last stage wanted the main window before it was ready

    bool advance(int step, int target);
    void completeStage(double next, const QString& label);
    void showMainWindow();
};

extern TForm1* Form1;

// The splash picture: a car with the shop's name, 243 by 278.
QPixmap splashPicture();
