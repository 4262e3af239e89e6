#include "widgets/ShownText.h"

#include "app/L10n.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace ShownText {

namespace {

// Brings a line edit back to the start of its text once the focus has left it, so that a field
// nobody types in shows the beginning of a title longer than itself, not its end.
class StartWhenUnfocused final : public QObject {
public:
    explicit StartWhenUnfocused(QLineEdit* field)
        : QObject(field)
    {
        setObjectName(name());
        field->installEventFilter(this);
    }

    static QString name() { return QStringLiteral("shownTextStartWhenUnfocused"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            // A context menu or another window takes the focus for a moment: the caret stays.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                // Once the focus has settled: a field that moves to another parent loses the
                // focus and gets it back at once, with its caret where the poet left it.
                QMetaObject::invokeMethod(
                    watched,
                    [field = static_cast<QLineEdit*>(watched)] {
                        if (!field->hasFocus())
                            field->setCursorPosition(0);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }
};

} // namespace

QString prefix(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

QString bounded(const QString& text)
{
    if (text.size() <= shownLength)
        return text;
    return prefix(text) + QChar(0x2026);
}

void showInField(QLineEdit* field, const QString& title)
{
    const bool editable = title.size() <= editableLength;
    const QString shown = editable ? title : bounded(title);
    if (!field->findChild<QObject*>(StartWhenUnfocused::name(), Qt::FindDirectChildrenOnly))
        new StartWhenUnfocused(field);
    if (field->text() != shown) {
        field->setText(shown);
        // setText leaves the caret at the end; without the focus the field shows the start.
        if (!field->hasFocus())
            field->setCursorPosition(0);
    }
    if (field->isReadOnly() == editable) {
        field->setReadOnly(!editable);
        field->setToolTip(editable ? QString()
                                   : L10n::localized(QStringLiteral("Dieser Titel ist zu lang, um ihn hier zu bearbeiten.")));
    }
}

} // namespace ShownText
