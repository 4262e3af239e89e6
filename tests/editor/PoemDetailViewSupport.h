#pragma once

// The poem pane with its callbacks counted, long poems and keys as a poet presses them, for the pane's tests.

#include "app/PoemRichText.h"
#include "editor/EditorFonts.h"
#include "editor/PoemDetailView.h"
#include "editor/RichPoemTextView.h"
#include "editor/StoredPoem.h"
#include "platform/RichTextDocument.h"
#include "support/BusyWorkerPool.h"
#include "support/KeyboardInput.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <memory>

namespace PoemDetailViewSupport {

// A 20,000-line poem is laid out and checked in steps: on a busy machine that takes longer than
// the default five seconds of a QTRY, and only its end is waited for here, not its pace.
inline constexpr int kLongWork = 60000;

// The stored poem and a pane for it with its callbacks counted.
struct Fixture : StoredPoem {
    int listReloads = 0;
    int duplicates = 0;
    int deletions = 0;
    int backs = 0;
    QList<bool> writerReports;
    std::unique_ptr<PoemDetailView> pane;

    explicit Fixture(const QString& text = QStringLiteral("Erste Zeile\nZweite Zeile"))
        : StoredPoem(text)
    {
    }

    PoemDetailView& open(bool writer = false, const QString& highlight = {})
    {
        PoemDetailPane::Inputs inputs;
        inputs.poem = poem;
        inputs.startInWriterMode = writer;
        inputs.textHighlight = highlight;
        inputs.onBackToList = [this] { ++backs; };
        inputs.onDeletePoem = [this] { ++deletions; };
        inputs.onDuplicatePoem = [this] { ++duplicates; };
        inputs.onPoemChanged = [this] {
            ++listReloads;
            // What the library window does on every reload: the pane is kept and only told
            // the search text again.
            pane->setTextHighlight(pane->property("highlight").toString());
        };
        inputs.onWriterModeChanged = [this](bool on) { writerReports.append(on); };
        pane = std::make_unique<PoemDetailView>(inputs);
        pane->resize(1000, 900);
        return *pane;
    }
};

// Every text a pane holds, shown or waiting in a narrower form, a menu or a tooltip: titles,
// tooltips, accessible names, placeholders, menu entries and labels; sorted.
inline QStringList paneTexts(const QWidget& pane)
{
    QStringList texts;
    for (const QWidget* widget : pane.findChildren<QWidget*>()) {
        const QString kind = QLatin1String(widget->metaObject()->className()) + QLatin1Char(':');
        texts << kind + QStringLiteral("name=") + widget->accessibleName() << kind + QStringLiteral("tip=") + widget->toolTip();
        if (auto* label = qobject_cast<const QLabel*>(widget))
            texts << kind + label->text();
        if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << kind + button->text();
        if (auto* field = qobject_cast<const QLineEdit*>(widget))
            texts << kind + field->placeholderText();
        if (auto* menu = qobject_cast<const QComboBox*>(widget))
            texts << kind + menu->itemText(0);
        if (auto* menu = qobject_cast<const QMenu*>(widget)) {
            texts << kind + menu->title();
            for (const QAction* item : menu->actions())
                texts << kind + item->text();
        }
    }
    texts.sort();
    return texts;
}

// Keys as a poet presses them into the focused widget: text, and "<Key>" or "<Ctrl+Key>" for
// the named keys below.
inline void pressKeys(const QStringList& keys)
{
    static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> named{
        {QStringLiteral("<Return>"), {Qt::Key_Return, Qt::NoModifier}},
        {QStringLiteral("<Backspace>"), {Qt::Key_Backspace, Qt::NoModifier}},
        {QStringLiteral("<Home>"), {Qt::Key_Home, Qt::NoModifier}},
        {QStringLiteral("<Ctrl+End>"), {Qt::Key_End, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+A>"), {Qt::Key_A, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+V>"), {Qt::Key_V, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+Z>"), {Qt::Key_Z, Qt::ControlModifier}},
        {QStringLiteral("<Ctrl+Shift+Z>"), {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
    };
    for (const QString& key : keys) {
        if (named.contains(key))
            KeyboardInput::press(named[key].first, named[key].second);
        else
            KeyboardInput::type(key);
    }
}

// Every run of a stored text that is not set in the editor font at 17 points without a colour
// of its own, as "text: family size".
inline QStringList runsOffTheTypingDefaults(const QByteArray& stored)
{
    const std::unique_ptr<QTextDocument> document = PoemRichText::decode(stored);
    if (!document)
        return {QStringLiteral("undecodable")};
    const QString family = EditorFonts::editorFont(17).family();
    QStringList off;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.fontFamilies().toStringList().value(0) != family || format.fontPointSize() != 17
                || format.hasProperty(QTextFormat::ForegroundBrush))
                off << QStringLiteral("%1: %2 %3")
                           .arg(it.fragment().text(), format.fontFamilies().toStringList().value(0))
                           .arg(format.fontPointSize());
        }
    }
    return off;
}

// A poem longer than the reading view makes at once (more than stepwiseLayoutCharacters), stored
// as the editor stores it: its plain text and its rich text, every tenth line's end in bold.
struct LongPoem {
    QString text;
    QByteArray richText;
};

inline LongPoem longPoem(const QString& word)
{
    RichTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    plain.setFontPointSize(17);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    for (int i = 1; document.characterCount() <= RichPoemTextView::stepwiseLayoutCharacters + 1000; ++i) {
        if (i > 1)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("%1 Zeile %2 des langen Gedichts ").arg(word).arg(i, 4, 10, QLatin1Char('0')), plain);
        cursor.insertText(QStringLiteral("über Wäldern"), i % 10 == 1 ? bold : plain);
    }
    return {RichPoemTextView::storedPlainText(document), PoemRichText::encode(document)};
}

// The pane of a long poem, shown while every thread of the worker pool is held: its text views
// wait for their texts until `busy` is released.
struct LongPoemPane : Fixture {
    LongPoem written;
    std::unique_ptr<BusyWorkerPool> busy;

    explicit LongPoemPane(const QString& word)
        : written(longPoem(word))
    {
        poem->setText(written.text);
        poem->setRichTextData(written.richText);
        context.save();
        busy = std::make_unique<BusyWorkerPool>();
        open().show();
    }
};

// The bottom of the reading view's last line in the pane's visible area, the pane scrolled to its end.
inline int lastLineBottomScrolledToTheEnd(PoemDetailView& pane)
{
    QScrollBar* bar = pane.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    RichPoemTextView* reader = pane.reader();
    QTextCursor end(reader->document());
    end.movePosition(QTextCursor::End);
    return reader->viewport()->mapTo(pane.scrollArea()->viewport(), reader->cursorRect(end).bottomLeft()).y();
}

} // namespace PoemDetailViewSupport
