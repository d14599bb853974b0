// Renders the user manual from Markdown to the PDF that Help > User Manual PDF opens:
//
//   brevik_make_manual MANUAL.md OUT.pdf
//
// Qt lays the text out, so it needs a platform for its fonts; the offscreen one does.

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MANUAL.md OUT.pdf\n", argv[0]);
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(source.readAll());

    QTextDocument document;
    QFont body(QStringLiteral("Liberation Sans"));
    body.setPointSize(10);
    document.setDefaultFont(body);
    document.setDefaultStyleSheet(QStringLiteral("code { font-family: 'Liberation Mono'; }"));
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    // Tables as ruled grids: one thin line between cells rather than a box round each.
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setBorderCollapse(true);
            format.setBorder(1);
            format.setBorderBrush(QColor(120, 120, 120));
            format.setCellPadding(3);
            format.setCellSpacing(0);
            table->setFormat(format);
        }
    }

    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setTitle(QStringLiteral("Brevik User Manual"));
    pdf.setCreator(QStringLiteral("Brevik"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // QTextDocument::print adds 2 cm of its own on every side.
    pdf.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    document.print(&pdf);
    return 0;
}
