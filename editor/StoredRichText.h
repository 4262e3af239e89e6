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
// last typed into the poem's editor and handed over to be written, while it is being written.
// Main thread only.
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
    // The text typed into the editor of `poem` that is still being written, when it was the last
    // one handed over: the poem's stored values lag behind it, and reading them would wait for
    // the writes. None once the poem's values are the text as typed, and none for a poem whose
    // text is being written but was typed elsewhere.
    std::optional<TypedText> typedText(const Poem* poem);

private:
    QPointer<Poem> m_poem;
    std::optional<QByteArray> m_bytes;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_contextChanged;
    QPointer<Poem> m_typedPoem;
    TypedText m_typed;
};
