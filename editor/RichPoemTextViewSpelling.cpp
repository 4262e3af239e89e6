// Spell checking in the poem editor: the marks under misspelt words, the context menu with its
// suggestions, and the search for the next misspelt word.
#include "app/L10n.h"
#include "editor/RichPoemTextView.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/SpellChecker.h"
#include "editor/StepwisePaste.h"
#include "platform/Error.h"
#include "platform/PanelService.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>
#include <utility>

QPoint RichPoemTextView::scrollOffset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QTextBlock RichPoemTextView::firstBlockBelow(double y) const
{
    // The paragraphs are laid out from the start: those laid out come first, in the order of
    // their places.
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    int low = 0;
    int high = doc->blockCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const QTextBlock block = doc->findBlockByNumber(middle);
        if (block.layout()->lineCount() > 0 && layout->blockBoundingRect(block).bottom() < y)
            low = middle + 1;
        else
            high = middle;
    }
    return doc->findBlockByNumber(low);
}

namespace {

// A wavy line from x to x + width with its top at `top`, as the system draws the marks of
// misspelt words: its height from the font's underline position, at most half the room below
// the baseline. The waves keep their places on the line wherever one starts.
void paintWave(QPainter& painter, double x, double width, double top, const QFontMetricsF& metrics, double descent)
{
    const double radius =
        std::floor(2 * std::clamp(std::max(metrics.underlinePos(), 1.0), 1.0, std::max(1.0, (descent - 1) / 2))) / 2;
    const double halfPeriod = std::max(2.0, radius * 1.61803399);
    painter.save();
    painter.setClipRect(QRectF(x, top - 1, width, 2 * radius + 2), Qt::IntersectClip);
    QPainterPath wave;
    double at = std::floor(x / (2 * halfPeriod)) * 2 * halfPeriod;
    double y = radius;
    wave.moveTo(at, top + radius);
    while (at < x + width) {
        at += halfPeriod;
        y = -y;
        wave.quadTo(at - halfPeriod / 2, top + radius + y, at, top + radius);
    }
    painter.drawPath(wave);
    painter.restore();
}

} // namespace

void RichPoemTextView::paintSpellingMarks(const QRect& exposed)
{
    if (!m_spell->isEnabled())
        return;
    const QPoint offset = scrollOffset();
    const QRectF area = QRectF(exposed.translated(offset));
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* documentLayout = doc->documentLayout();
    std::optional<QPainter> painter;
    for (QTextBlock block = firstBlockBelow(area.top()); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (layout->lineCount() == 0)
            break; // not laid out yet, nor anything after it
        const QRectF bounds = documentLayout->blockBoundingRect(block);
        if (bounds.top() > area.bottom())
            break;
        const QList<QPair<int, int>> marks = SpellCheckHighlighter::marks(block);
        if (marks.isEmpty() || !block.isVisible() || bounds.bottom() < area.top())
            continue;
        if (!painter) {
            painter.emplace(viewport());
            painter->translate(-offset);
            painter->setClipRect(area);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(QColor(Qt::red), 1, Qt::SolidLine, Qt::SquareCap));
            painter->setBrush(Qt::NoBrush);
        }
        // The lines in view, and the text they hold.
        const QPointF origin = bounds.topLeft() - layout->boundingRect().topLeft();
        int first = 0;
        while (first < layout->lineCount() && origin.y() + layout->lineAt(first).rect().bottom() < area.top())
            ++first;
        int last = first;
        while (last + 1 < layout->lineCount() && origin.y() + layout->lineAt(last + 1).rect().top() <= area.bottom())
            ++last;
        if (first >= layout->lineCount())
            continue;
        // A composition shown in the paragraph moves the text behind it.
        const int preeditAt = layout->preeditAreaText().isEmpty() ? -1 : layout->preeditAreaPosition();
        const int preeditLength = int(layout->preeditAreaText().size());
        const int textLength = block.length() - 1;
        int line = first;
        QTextBlock::iterator fragment = block.begin();
        for (auto [start, length] : marks) {
            start = std::min(start, textLength);
            const int end = std::min(start + length, textLength);
            if (start >= end)
                continue;
            const int shownStart = preeditAt >= 0 && start >= preeditAt ? start + preeditLength : start;
            const int shownEnd = shownStart + (end - start);
            while (line <= last && layout->lineAt(line).textStart() + layout->lineAt(line).textLength() <= shownStart)
                ++line;
            if (line > last)
                break;
            // The word's font, from the run of text it starts in (a cursor would lay its line out
            // again to find its place).
            while (fragment.fragment().isValid()
                   && fragment.fragment().position() + fragment.fragment().length() <= block.position() + start)
                ++fragment;
            const QTextCharFormat format = fragment.atEnd() ? block.charFormat() : fragment.fragment().charFormat();
            const QFontMetricsF metrics(format.font().resolve(doc->defaultFont()), &pointDevice());
            for (int i = line; i <= last; ++i) {
                const QTextLine shown = layout->lineAt(i);
                if (shown.textStart() >= shownEnd)
                    break;
                const int from = std::max(shownStart, shown.textStart());
                const int to = std::min(shownEnd, shown.textStart() + shown.textLength());
                if (from >= to)
                    continue;
                const double x1 = shown.cursorToX(from);
                const double x2 = shown.cursorToX(to);
                const double baseline = origin.y() + shown.y() + shown.ascent();
                paintWave(*painter, origin.x() + std::min(x1, x2), std::abs(x2 - x1), baseline + 1, metrics, shown.descent());
            }
        }
    }
}

void RichPoemTextView::spellingMarksChanged(int position, int length)
{
    // Only what is in view is painted again.
    if (!viewport()->isVisible())
        return;
    const QPoint offset = scrollOffset();
    const QRect shown = viewport()->rect().translated(offset);
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* documentLayout = doc->documentLayout();
    QRectF changed;
    for (QTextBlock block = firstBlockBelow(shown.top()); block.isValid(); block = block.next()) {
        if (block.layout()->lineCount() == 0 || block.position() >= position + length)
            break;
        const QRectF bounds = documentLayout->blockBoundingRect(block);
        if (bounds.top() > shown.bottom())
            break;
        if (block.position() + block.length() > position)
            changed = changed.united(bounds);
    }
    if (!changed.isEmpty())
        viewport()->update(changed.toAlignedRect().adjusted(0, 0, 0, 2).translated(-offset));
}

bool RichPoemTextView::selectNextMisspelling()
{
    const QString text = document()->toRawText();
    const int from = textCursor().selectionEnd();
    std::optional<QPair<int, int>> first;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (const auto& [start, length] : m_spell->misspeltRanges(block.text())) {
            const int at = block.position() + start;
            if (!first)
                first = QPair<int, int>{at, length};
            if (at >= from) {
                QTextCursor cursor(document());
                cursor.setPosition(at);
                cursor.setPosition(at + length, QTextCursor::KeepAnchor);
                setTextCursor(cursor);
                return true;
            }
        }
    }
    Q_UNUSED(text);
    if (!first)
        return false;
    QTextCursor cursor(document());
    cursor.setPosition(first->first);
    cursor.setPosition(first->first + first->second, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    return true;
}

void RichPoemTextView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu's commands act on the whole paste, and none goes in while the menu is open. It
    // opens on the place in the text it was aimed at, wherever the paste's end scrolled the view.
    QPoint pos = event->pos();
    if (m_paste->isGoingIn()) {
        const QTextCursor aimed = cursorForPosition(pos);
        finishPaste();
        pos = cursorRect(aimed).center();
    }
    std::unique_ptr<QMenu> menu(createStandardContextMenu(pos));
    // Its undo takes back a paste that is still converted, when that is the last step; the undo
    // and redo of a long paste go in parts.
    for (const bool redo : {false, true}) {
        QAction* action = menu->findChild<QAction*>(redo ? QStringLiteral("edit-redo") : QStringLiteral("edit-undo"));
        if (!action)
            continue;
        if (!redo && m_paste->isLastStep())
            action->setEnabled(true);
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this, redo] {
            if (takeUndoCommand(redo))
                return;
            if (redo)
                this->redo();
            else
                this->undo();
        });
    }
    // Its cut and delete act as their keys do: a long selection goes in parts, and while the
    // view is busy they wait their turn behind the input held.
    for (const auto& [name, key] : {std::pair{"edit-cut", QKeySequence::Cut}, std::pair{"edit-delete", QKeySequence::Delete}}) {
        QAction* action = menu->findChild<QAction*>(QLatin1String(name));
        if (!action || isReadOnly() || !HeldInput::keyPressFor(key))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this,
                [this, key] { QCoreApplication::sendEvent(this, HeldInput::keyPressFor(key).get()); });
    }
    if (!isReadOnly() && m_spell->isEnabled() && m_spell->checker()) {
        QTextCursor word = cursorForPosition(pos);
        word.select(QTextCursor::WordUnderCursor);
        const QString text = word.selectedText();
        if (!text.isEmpty() && !m_spell->misspeltRanges(text).isEmpty()) {
            QAction* before = menu->actions().value(0);
            const QStringList suggestions = m_spell->checker()->suggestions(text);
            for (const QString& suggestion : suggestions) {
                QAction* action = new QAction(suggestion, menu.get());
                connect(action, &QAction::triggered, this, [this, word, suggestion]() mutable {
                    word.insertText(suggestion);
                    setTextCursor(word);
                });
                menu->insertAction(before, action);
            }
            if (suggestions.isEmpty()) {
                QAction* none = new QAction(L10n::localized(QStringLiteral("Keine Vorschläge")), menu.get());
                none->setEnabled(false);
                menu->insertAction(before, none);
            }
            QAction* add = new QAction(L10n::localized(QStringLiteral("Zum Wörterbuch hinzufügen")), menu.get());
            connect(add, &QAction::triggered, this, [this, text] {
                try {
                    m_spell->checker()->addWord(text);
                } catch (const quill::Error& error) {
                    PanelService::Alert alert;
                    alert.message = L10n::localized(QStringLiteral("Das Wort konnte nicht ins Wörterbuch aufgenommen werden."));
                    alert.informativeText = error.description();
                    alert.style = PanelService::AlertStyle::warning;
                    PanelService::shared().runAlert(window(), alert);
                    return;
                }
                m_spell->rehighlight();
            });
            menu->insertAction(before, add);
            menu->insertSeparator(before);
        }
    }
    m_paste->setHeld(true);
    menu->exec(event->globalPos());
    m_paste->setHeld(false);
}
