#pragma once
// Where a finished report goes: the engine's own choice of printer, preview
// or PDF file, each through Qt's dialog, or straight into a PDF file named
// beforehand (no dialog at all).
#include <QDialog>
#include <QString>

class QRadioButton;

namespace ReportOutput {
// Asks printer, preview or file, then shows that dialog; nothing is
// produced when any of them is cancelled.
void choose(const QString& html, QWidget* parent);
// Writes the page as a PDF file; throws ReportError when the file cannot be written.
void writePdf(const QString& html, const QString& path);
}

// The engine's output options: printer, preview or file.
class ReportOutputDialog : public QDialog {
    Q_OBJECT
public:
    enum class Target { Printer, Preview, PdfFile };
    explicit ReportOutputDialog(QWidget* parent = nullptr);
    Target target() const;
    void setTarget(Target target);

private:
    QRadioButton* m_printer;
    QRadioButton* m_preview;
    QRadioButton* m_file;
};
