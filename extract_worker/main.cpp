// The extraction worker: reads one request frame at a time on stdin (a file path), extracts
// the file's text with DocumentTextExtractor and writes one response frame on stdout, until
// stdin ends. The program runs it so that a file that hangs or crashes the document readers
// costs only this process, which it can end at any moment.
#include "app/AppPreferences.h"
#include "app/PoemRichText.h"
#include "import/DocumentTextExtractor.h"
#include "import/ExtractionFrame.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextDocument>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

bool readFully(char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t got = ::read(STDIN_FILENO, data, size_t(size));
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += got;
        size -= got;
    }
    return true;
}

bool writeFully(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype size = bytes.size();
    while (size > 0) {
        const ssize_t put = ::write(STDOUT_FILENO, data, size_t(size));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

ExtractionFrame::Response extract(const QString& path, const QString& editorFont)
{
    ExtractionFrame::Response response;
    try {
        const DocumentTextExtractor::ExtractedDocument document = DocumentTextExtractor::extractDocument(path, editorFont);
        response.text = document.text;
        if (document.richText) {
            try {
                response.richTextData = PoemRichText::encode(*document.richText);
            } catch (const quill::Error&) {
                // Stored without rich text.
            }
        }
    } catch (const quill::Error& error) {
        response.errorDescription = error.description();
    }
    return response;
}

} // namespace

int main(int argc, char** argv)
{
    // No window, no display connection: fonts and text layout only.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The same settings as the program (the editor font of the rich text).
    QCoreApplication::setOrganizationName(QStringLiteral("quillStead"));
    QCoreApplication::setApplicationName(QStringLiteral("quillStead"));
    // The font database is read once, before the first request: the program starts its
    // workers ahead of time, so this happens while it is busy elsewhere.
    QFontDatabase::families();
    // A worker serves one import run: the editor font setting is read once, for all its files.
    const QString editorFont = AppPreferences::editorFontName();

    for (;;) {
        char header[8];
        if (!readFully(header, 8) || std::memcmp(header, "QSXF", 4) != 0)
            return 0;
        const quint32 length = qFromBigEndian<quint32>(header + 4);
        if (length > ExtractionFrame::maximumPayload)
            return 1;
        QByteArray payload(qsizetype(length), Qt::Uninitialized);
        if (!readFully(payload.data(), payload.size()))
            return 1;
        const std::optional<QString> path = ExtractionFrame::decodeRequest(payload);
        if (!path)
            return 1;
        if (!writeFully(ExtractionFrame::frame(ExtractionFrame::encodeResponse(extract(*path, editorFont)))))
            return 1;
    }
}
