#pragma once

#include "editor/TypedText.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <optional>

class Poem;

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
    QPointer<Poem> m_poem;
    std::optional<QByteArray> m_bytes;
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
