/*
 * Sends finished report HTML to a printer, a preview or a PDF. choose() asks through
 * ReportOutputDialog and opens the matching Qt dialog, while writePdf() goes straight to a given
 * path. Both give their QPrinter the same page through setUp() and end in print(), which lays the
 * HTML out for that printer. Cancelling a dialog returns quietly, but a PDF path that cannot be
 * opened raises ReportError, which choose() lets through to its caller.
 */
#include "ReportOutput.h"

#include "ReportError.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QStandardPaths>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {
void setUp(QPrinter& printer)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                      QPageLayout::Millimeter));
}

// Laid out on the printer itself: laid out for the screen, the page would
// fill only part of the paper's width.
void print(const QString& html, QPrinter* printer)
{
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(printer);
    // The size is in printer pixels, so it follows the resolution: at 1200 dpi the 180 mm left
    // between the side margins of A4 become about 8504. A set page height also makes the document
    // count as paginated, so QTextDocument prints it without adding margins and page numbers of
    // its own.
    doc.setPageSize(printer->pageLayout().paintRectPixels(printer->resolution()).size());
    doc.setHtml(html);
    doc.print(printer);
}

// Returns an empty path when the user cancels, which choose() takes as no output.
QString askPdfPath(QWidget* parent)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить отчёт"),
                                        QDir(folder).filePath(QStringLiteral("Наряд-заказ.pdf")),
                                        QStringLiteral("PDF (*.pdf)"));
}
}

void ReportOutput::writePdf(const QString& html, const QString& path)
{
    // QPrinter says nothing when it cannot write: try the file first.
    QFile probe(path);
    // Opening for writing creates the file or empties an existing one, so an older report at this
    // path is gone before printing starts.
    if (!probe.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("The report cannot be written to %1: %2")
                              .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), probe.errorString()));
    probe.close();
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    print(html, &printer);
}

void ReportOutput::choose(const QString& html, QWidget* parent)
{
    ReportOutputDialog choice(parent);
    if (choice.exec() != QDialog::Accepted)
        return;
    switch (choice.target()) {
    case ReportOutputDialog::Target::Printer: {
        QPrinter printer(QPrinter::HighResolution);
        setUp(printer);
        // The dialog stores the user's choices in the printer, so the layout in print() has to
        // come after it.
        QPrintDialog dialog(&printer, parent);
        if (dialog.exec() == QDialog::Accepted)
            print(html, &printer);
        break;
    }
    case ReportOutputDialog::Target::Preview: {
        QPrinter printer(QPrinter::HighResolution);
        setUp(printer);
        QPrintPreviewDialog preview(&printer, parent);
        // The preview asks for its pages again when the page settings change, and each time the
        // document is laid out afresh. Capturing html by reference holds because exec() blocks
        // until the preview closes.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&html](QPrinter* p) { print(html, p); });
        preview.exec();
        break;
    }
    case ReportOutputDialog::Target::PdfFile: {
        const QString path = askPdfPath(parent);
        if (!path.isEmpty())
            writePdf(html, path);
        break;
    }
    }
}

ReportOutputDialog::ReportOutputDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportOutputDialog"));
    setWindowTitle(QStringLiteral("Вывод отчёта"));
    auto* layout = new QVBoxLayout(this);
    m_printer = new QRadioButton(QStringLiteral("Принтер"), this);
    m_printer->setObjectName(QStringLiteral("Printer"));
    m_preview = new QRadioButton(QStringLiteral("Предварительный просмотр"), this);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_file = new QRadioButton(QStringLiteral("Файл PDF"), this);
    m_file->setObjectName(QStringLiteral("PdfFile"));
    // The three buttons share a parent, so Qt keeps them exclusive: checking one, here or in
    // setTarget(), clears the others.
    m_preview->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QWidget* w : std::initializer_list<QWidget*>{m_printer, m_preview, m_file, buttons})
        layout->addWidget(w);
}

ReportOutputDialog::Target ReportOutputDialog::target() const
{
    if (m_printer->isChecked())
        return Target::Printer;
    if (m_file->isChecked())
        return Target::PdfFile;
    return Target::Preview;
}

void ReportOutputDialog::setTarget(Target target)
{
    (target == Target::Printer ? m_printer : target == Target::PdfFile ? m_file : m_preview)->setChecked(true);
}
