#pragma once

// A detail pane with a writer mode, standing in for the editor in the window's tests: it
// reports its writer mode as the editor does and records what the window asks of it.

#include "app/AppTheme.h"
#include "app/Poem.h"
#include "editor/PoemDetailPane.h"

#include <QPainter>
#include <QPointer>

class WriterTestPane : public PoemDetailPane {
public:
    WriterTestPane(const Inputs& in, QWidget* parent)
        : PoemDetailPane(parent)
        , inputs(in)
    {
        last() = this;
    }
    ~WriterTestPane() override
    {
        if (last() == this)
            last() = nullptr;
    }

    static Factory factory()
    {
        return [](const Inputs& in, QWidget* parent) -> PoemDetailPane* { return new WriterTestPane(in, parent); };
    }
    // The pane made last, while it exists.
    static QPointer<WriterTestPane>& last()
    {
        static QPointer<WriterTestPane> pane;
        return pane;
    }

    Poem* poem() const override { return inputs.poem; }
    void showPoem(Poem* poem, bool startInWriterMode) override
    {
        inputs.poem = poem;
        ++poemsShownLater;
        shownInWriterMode.append(startInWriterMode);
        if (startInWriterMode && !writerMode)
            setWriterMode(true);
    }
    void setTextHighlight(const QString& text) override { inputs.textHighlight = text; }

    void setWriterMode(bool on)
    {
        writerMode = on;
        inputs.onWriterModeChanged(on);
    }

    Inputs inputs;
    bool writerMode = false;
    int poemsShownLater = 0;
    QList<bool> shownInWriterMode; // what each later poem was shown with

protected:
    void showEvent(QShowEvent*) override
    {
        if (!appeared && inputs.startInWriterMode) {
            appeared = true;
            setWriterMode(true);
        }
        appeared = true;
    }
    void hideEvent(QHideEvent*) override
    {
        if (appeared && inputs.onWriterModeChanged)
            inputs.onWriterModeChanged(false); // leaving the screen
    }
    void paintEvent(QPaintEvent*) override
    {
        // The writer's paper page, so that pictures of the window show where the pane is.
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::paperBackdrop());
        const QRect page = rect().adjusted(width() / 6, 40, -width() / 6, -40);
        painter.fillRect(page, AppTheme::paper());
        painter.setPen(AppTheme::paperText());
        QFont font(QStringLiteral("Roboto"));
        font.setPixelSize(26);
        painter.setFont(font);
        painter.drawText(page.adjusted(48, 48, -48, -48), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap,
                         inputs.poem ? inputs.poem->title().value_or(QString()) : QString());
    }

private:
    bool appeared = false;
};
