// The extraction worker: reads one request frame at a time on stdin (a file path), extracts
// the file's text with DocumentTextExtractor and writes one response frame on stdout, until
// stdin ends. While a PDF is read, a progress frame goes out after its first page and then at
// most every quarter second, so that the program counts its time-out from the last page read. The program runs it so that a file
// that hangs or crashes the document readers costs only this process, which it can end at any moment.
#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "app/PoemRichText.h"
#include "import/DocumentTextExtractor.h"
#include "import/ExtractionFrame.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextDocument>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

// AddressSanitizer and ThreadSanitizer reserve far more address space than they use (GCC says
// so with __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__, clang with __has_feature).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILL_SANITIZER_RESERVES_ADDRESS_SPACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILL_SANITIZER_RESERVES_ADDRESS_SPACE 1
#endif
#endif
#ifndef QUILL_SANITIZER_RESERVES_ADDRESS_SPACE
#define QUILL_SANITIZER_RESERVES_ADDRESS_SPACE 0
#endif

namespace {

constexpr int kMemoryLimitGB = 2;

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

constexpr qint64 progressIntervalMs = 250;

ExtractionFrame::Response extract(const QString& path, const QString& editorFont)
{
    ExtractionFrame::Response response;
    QElapsedTimer sinceProgress;
    const auto pageRead = [&sinceProgress] {
        if (sinceProgress.isValid() && sinceProgress.elapsed() < progressIntervalMs)
            return;
        sinceProgress.start();
        // A program that is gone no longer reads; the answer's write tells.
        writeFully(ExtractionFrame::frame(ExtractionFrame::encodeProgress()));
    };
    try {
        const DocumentTextExtractor::ExtractedDocument document =
            DocumentTextExtractor::extractDocument(path, editorFont, pageRead);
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
    } catch (const std::bad_alloc&) {
        response = {};
        response.errorDescription =
            L10n::localized(QStringLiteral("Die Datei braucht zum Lesen mehr als %1 GB Arbeitsspeicher.")).arg(kMemoryLimitGB);
    }
    return response;
}

// The answer as one frame; an answer over the largest frame the program takes becomes the
// error that says so.
QByteArray answer(const ExtractionFrame::Response& response)
{
    QByteArray payload = ExtractionFrame::encodeResponse(response);
    if (payload.size() > qsizetype(ExtractionFrame::maximumPayload)) {
        ExtractionFrame::Response tooLarge;
        tooLarge.errorDescription = L10n::localized(QStringLiteral("Text und Bilder der Datei sind zusammen größer als %1 MB."))
                                        .arg(ExtractionFrame::maximumPayload / (1024 * 1024));
        payload = ExtractionFrame::encodeResponse(tooLarge);
    }
    return ExtractionFrame::frame(payload);
}

// One file must not take the machine: the worker's address space is bounded, so that a
// file that needs more ends in a failed allocation here, not in the system's memory running
// out. (Not under AddressSanitizer or ThreadSanitizer, whose reserved address space alone is
// over the bound.)
void limitMemory()
{
#if !QUILL_SANITIZER_RESERVES_ADDRESS_SPACE
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    const rlim_t wanted = rlim_t(kMemoryLimitGB) * 1024 * 1024 * 1024;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > wanted) {
        limit.rlim_cur = wanted;
        ::setrlimit(RLIMIT_AS, &limit);
    }
#endif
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
    limitMemory();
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
        if (!writeFully(answer(extract(*path, editorFont))))
            return 1;
    }
}
