#pragma once

#include "editor/TypedText.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Poem;

// One read of a poem's stored rich text, shared by the views that load the poem anew: the first
// to ask reads the store (off the window's thread, with the text made from it), the others take
// what it read. Any thread.
class StoredRichTextRead {
public:
    using Reader = std::function<std::optional<QByteArray>()>;
    explicit StoredRichTextRead(Reader reader);

    // The stored rich text, read at the first call (a second waits for it); none when the poem
    // has none or the store could not be read.
    std::optional<QByteArray> bytes();
    // What the read gave, once it succeeded; none before. Never waits for the read.
    std::optional<std::optional<QByteArray>> result() const;
    // Never waits for the read.
    bool failed() const { return m_state.load(std::memory_order_acquire) == State::failed; }

private:
    enum class State { waiting, read, failed };
    std::mutex m_reading;
    Reader m_reader;
    std::optional<QByteArray> m_result; // set once, before the state says read
    std::atomic<State> m_state = State::waiting;
};

// A poem's rich text as stored, read once for the text views that show it. The store is read
// again only after the poem changed (any of its values, a rollback, leaving its context): a
// long poem's rich text is megabytes, whose every read holds the window. It also keeps the text
// last typed into the poem's editor and handed over to be written, while it is being written and
// afterwards, as long as the poem holds it: its stored values are then that text, and neither is
// read nor made again. Main thread only.
class StoredRichText : public QObject {
    Q_OBJECT

public:
    explicit StoredRichText(QObject* parent = nullptr);

    // The poem's rich text, read from the store when it is not kept; none when it has none or
    // the store cannot be read (which is tried again at the next call). A typed text of the
    // poem still being written is waited for first, as Poem::richTextData() does.
    std::optional<QByteArray> of(Poem* poem);
    // Whether the rich text of `poem` is kept now.
    bool keeps(const Poem* poem) const;
    void forget();
    // For a view that makes a long text anew: a read of the poem's stored rich text to run with
    // it off the window's thread, the same one until the poem changes; what it reads is kept
    // then. None when the rich text is at hand (kept, typed, waiting to be saved) or is not read
    // from the store file: of() answers without holding the window then.
    std::shared_ptr<StoredRichTextRead> read(Poem* poem);

    // A text typed into the editor of `poem`, handed over to be written.
    void handedOver(Poem* poem, const RichTextSnapshot& text);
    // The number the next handover gets.
    quint64 nextHandover() const { return m_typed.handover + 1; }
    // The write of the text handed over as `handover` is done (or refused, the text then kept in the
    // poem as a change to save): the poem's values are about to be `plainText` and `richTextData`.
    void written(Poem* poem, quint64 handover, const QString& plainText, const QByteArray& richTextData);
    // The poem's text may have changed otherwise than by the handovers (elsewhere, written at once,
    // or while the pane showed another poem): once written, the text typed last no longer stands
    // for its values. While it is being written it still does.
    void textChangedOtherwise();
    // The text typed into the editor of `poem` that was handed over last: while it is being written
    // the poem's stored values lag behind it, and reading them would wait for the writes; once
    // written it is what the poem holds, until the poem's text changes otherwise. None for a poem
    // whose text is being written but was typed elsewhere, and none once the poem holds another
    // text.
    std::optional<TypedText> typedText(const Poem* poem);

private:
    // Follows `poem`: any change of it forgets what is kept of it.
    void follow(Poem* poem);

    QPointer<Poem> m_poem;
    bool m_kept = false;
    std::optional<QByteArray> m_bytes;
    std::shared_ptr<StoredRichTextRead> m_read;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_contextChanged;
    // The typed text is written and the poem holds it: its values as written.
    const QByteArray* heldTypedBytes(const Poem* poem);

    QPointer<Poem> m_typedPoem;
    TypedText m_typed;
    struct Written {
        quint64 handover = 0;
        QString plainText;
        QByteArray richTextData;
    };
    std::optional<Written> m_written;
};
