#pragma once

#include <QMimeData>
#include <QTextDocumentFragment>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// What an editor or the reading view puts on the clipboard (or in a drag): the copied stretch
// of the poem as it is stored, with HTML and plain text for other programs. Pasted into an
// editor of this program, the stretch itself is taken, its pictures with their bytes. Each
// copy is its own object, so a later copy elsewhere (the X11 selection follows every
// selection) never changes what an earlier one pastes.
//
// A long stretch is made later (later()): from plain values taken at the copy, by whichever
// thread first needs it. Put on the clipboard or made the X11 selection, it is made on the
// worker pool at once, its HTML and plain text too; a paste in this program takes it there;
// another program asking for it before it is made waits for it (or has it made then, when the
// pool has not begun it).
class CopiedPoemText : public QMimeData {
    Q_OBJECT
public:
    explicit CopiedPoemText(const QTextDocumentFragment& fragment);

    // What makes a long stretch, on any thread: none when `cancelled` says nobody wants it
    // any more, or when it cannot be made.
    using Maker = std::function<std::optional<QTextDocumentFragment>(const std::function<bool()>& cancelled)>;
    // A stretch of `paragraphs` paragraphs, made by `make` when first needed.
    static std::unique_ptr<CopiedPoemText> later(Maker make, int paragraphs);
    // Another object for the same copy, made once for both.
    std::unique_ptr<CopiedPoemText> sameCopy() const;

    // The copied stretch; for one made later, it is made here, or waited for while another
    // thread makes it. Empty when it could not be made.
    QTextDocumentFragment fragment() const;
    // Its document is read by one thread at a time: whoever reads the fragment off the window's
    // thread (or while a worker may) holds this turn.
    std::mutex& readingTurn() const;
    // How many paragraphs the stretch spans.
    int paragraphCount() const { return m_paragraphs; }
    // The copied stretch when `data` was copied in this program; nullptr otherwise.
    static const CopiedPoemText* of(const QMimeData* data);

    // Starts making a stretch made later, with its HTML and plain text, on the worker pool.
    void prepareAside() const;
    // The stretch, its HTML and plain text are made (one made later, by now).
    bool isMade() const;

    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    struct Stretch;
    CopiedPoemText(std::shared_ptr<Stretch> stretch, std::shared_ptr<void> interest, int paragraphs);
    void prepareWhenOnClipboard();

    QTextDocumentFragment m_fragment;
    int m_paragraphs = 1;
    // A stretch made later, and the token its holders share: once all of them are gone, a job
    // still making it stops.
    std::shared_ptr<Stretch> m_stretch;
    std::shared_ptr<void> m_interest;
    std::shared_ptr<std::mutex> m_reading = std::make_shared<std::mutex>();
};
