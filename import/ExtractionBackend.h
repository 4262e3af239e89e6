#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Where the text imports have their files extracted: started one file at a time, answered
// once on the main thread, and abandoned when the answer comes too late. After abandon() the
// answer never arrives. A file may wait for a worker: `working` tells when a worker starts on
// it (again should it pass to another worker) and each time the worker has read one more part
// of it (a PDF page), so that its time-out runs from the last sign of work (TimedExtraction).
class ExtractionBackend {
public:
    struct Result {
        // The extracted text and rich text (flat RTFD, absent for PDF), or the description of
        // the error that stopped the extraction.
        std::optional<QString> text;
        std::optional<QByteArray> richTextData;
        QString errorDescription;
        // The extraction was abandoned when its time ran out (TimedExtraction); no text then.
        bool timedOut = false;
    };
    using Ticket = quint64;

    virtual ~ExtractionBackend() = default;
    virtual Ticket start(const QString& filePath, std::function<void()> working, std::function<void(Result)> done) = 0;
    Ticket start(const QString& filePath, std::function<void(Result)> done) { return start(filePath, {}, std::move(done)); }
    virtual void abandon(Ticket ticket) = 0;
};
