// How the pane looks: the writer bar, the strip beside the page, the colours of the editing
// layout, the notes sheet and the page's shadows, and the editor's measures (one point is one
// device-independent pixel; the text inset scrolls with the text). Read from grabbed pixels
// and from the geometry of the widgets a person sees.
#include "app/AppTheme.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemRichText.h"
#include "editor/DetailHeaderBar.h"
#include "editor/EditorFonts.h"
#include "editor/FormattingToolbar.h"
#include "editor/PoemDetailView.h"
#include "editor/PoemPane.h"
#include "editor/RichPoemTextView.h"
#include "editor/RichTextCommands.h"
#include "editor/SpellCheckHighlighter.h"
#include "editor/SpellChecker.h"
#include "editor/StoredPoem.h"
#include "editor/WritingStatsBar.h"
#include "platform/Clock.h"
#include "platform/SymbolIcons.h"
#include "platform/UserDefaults.h"
#include "support/KeyboardInput.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

struct Fixture : StoredPoem {
    std::unique_ptr<PoemDetailView> pane;

    explicit Fixture(const QString& title = QStringLiteral("Abend"),
                     const QString& text = QStringLiteral("Der Abend wiegt die Erde schon\nund an den Bergen hängt die Nacht"))
        : StoredPoem([&title, &text](Poem& p) {
            p.setTitle(title);
            p.setText(text);
            p.setCategory(QStringLiteral("Liebe"));
            p.setDate(QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC));
        })
    {
        PoemDetailPane::Inputs inputs;
        inputs.poem = poem;
        pane = std::make_unique<PoemDetailView>(inputs);
        pane->resize(1000, 900);
        pane->show();
    }

    // The pane in writer mode or in the editing layout at a size, as drawn.
    QImage shown(QSize size, bool writer)
    {
        pane->setFocusMode(writer);
        pane->setEditing(true);
        pane->resize(size);
        QApplication::processEvents();
        return pane->grab().toImage();
    }

    QRect inPane(const QWidget* widget) const { return QRect(widget->mapTo(pane.get(), QPoint(0, 0)), widget->size()); }
};

int redOverBlue(QRgb pixel)
{
    return qRed(pixel) - qBlue(pixel);
}

// The grey most of a control is drawn in (the median, so that its text and symbol do not count).
int backgroundGrey(const QImage& image, const QRect& rect)
{
    QList<int> greys;
    for (int y = rect.top() + 2; y <= rect.bottom() - 2; ++y) {
        for (int x = rect.left() + 2; x <= rect.right() - 2; ++x)
            greys.append(qGray(image.pixel(x, y)));
    }
    std::sort(greys.begin(), greys.end());
    return greys.isEmpty() ? 0 : greys.at(greys.size() / 2);
}

int brightestGrey(const QImage& image, const QRect& rect)
{
    int brightest = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
    }
    return brightest;
}

// The strongly red pixels of a part of an image (the spelling marks; no text or page is red).
int redPixels(const QImage& image, const QRect& rect)
{
    int count = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(image.height() - 1, rect.bottom()); ++y) {
        for (int x = std::max(0, rect.left()); x <= std::min(image.width() - 1, rect.right()); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += qRed(pixel) > 160 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
        }
    }
    return count;
}

RichPoemTextView::Bindings plainBindings(const QString& text)
{
    RichPoemTextView::Bindings bindings;
    bindings.richTextData = [] { return std::optional<QByteArray>(); };
    bindings.plainText = [text] { return text; };
    bindings.write = [](const QString&, const QByteArray&) {};
    return bindings;
}

} // namespace

class tst_PoemDetailViewLook : public QObject {
    Q_OBJECT

private slots:
    void init();
    void writerBarIsCentredOnItsOwnBackground_data();
    void writerBarIsCentredOnItsOwnBackground();
    void writerTitleFieldShowsTheWholeTitle_data();
    void writerTitleFieldShowsTheWholeTitle();
    void writerTitleShowsItsStartWithoutFocus_data();
    void writerTitleShowsItsStartWithoutFocus();
    void writerTitlePlaceholderIsReadable();
    void stripNeverLiesUnderThePage();
    void editingControlsInThePaneColours_data();
    void editingControlsInThePaneColours();
    void sealFollowsTheValue();
    void notesEditorIsRoundedAndOutlined();
    void pageHasItsSecondShadow();
    void onePointIsOnePixel();
    void insetScrollsWithTheText_data();
    void insetScrollsWithTheText();
    void widestPictureIsVisibleWidthLess64();
    void spellingMarksAreShownUnderMisspeltWords_data();
    void spellingMarksAreShownUnderMisspeltWords();
    void editorPaintsWhatStandsBehindIt_data();
    void editorPaintsWhatStandsBehindIt();
    void screenshots();
};

void tst_PoemDetailViewLook::init()
{
    quill::Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC));
}

void tst_PoemDetailViewLook::writerBarIsCentredOnItsOwnBackground_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("row");
    QTest::newRow("1119, compact") << 1119 << "compactWriterHeaderContent";
    QTest::newRow("1400, full") << 1400 << "fullWriterHeaderContent";
    QTest::newRow("1800, full") << 1800 << "fullWriterHeaderContent";
}

void tst_PoemDetailViewLook::writerBarIsCentredOnItsOwnBackground()
{
    QFETCH(int, width);
    QFETCH(QString, row);
    Fixture f;
    const QImage image = f.shown(QSize(width, 900), true);
    QWidget* bar = f.pane->headerBar()->currentRow();
    QCOMPARE(bar->objectName(), row);
    const QRect barRect = f.inPane(bar);
    // At most 1120 wide, centred in the pane.
    QVERIFY2(barRect.width() <= 1120, qPrintable(QString::number(barRect.width())));
    QVERIFY(std::abs(barRect.center().x() - width / 2) <= 1);
    // Its own background: the writer colour, also where the bar reaches below the dark band
    // onto the paper (its lower margin), and its border along the bottom edge.
    QVERIFY(barRect.bottom() > 78);
    const QRgb fill = image.pixel(barRect.left() + 6, barRect.bottom() - 3);
    QVERIFY2(qGray(fill) < 50, qPrintable(QString::number(qGray(fill))));
    const QRgb border = image.pixel(barRect.center().x(), barRect.bottom());
    QVERIFY(redOverBlue(border) >= redOverBlue(fill) + 6);

    // Every control stands on its own rounded background: 30 points high, an accent border,
    // a fill lighter than the bar.
    int controls = 0;
    for (QToolButton* control : bar->findChildren<QToolButton*>()) {
        if (!control->isVisible())
            continue;
        ++controls;
        const QRect r = f.inPane(control);
        QCOMPARE(r.height(), 30);
        // A symbol alone: padded 8 in the compact form; in the full form a title that gave
        // way keeps the padding the controls have there (10 down to 4).
        if (control->toolButtonStyle() == Qt::ToolButtonIconOnly && !control->menu()) {
            if (row == QLatin1String("compactWriterHeaderContent"))
                QCOMPARE(r.width(), 32);
            else
                QVERIFY(r.width() >= 24 && r.width() <= 36);
        }
        const QRgb edge = image.pixel(r.left(), r.center().y());
        QVERIFY2(redOverBlue(edge) >= 20, qPrintable(control->accessibleName()));
        const QRgb inside = image.pixel(r.left() + 3, r.top() + 2);
        QVERIFY2(qGray(inside) >= qGray(fill) + 8, qPrintable(control->accessibleName()));
    }
    QVERIFY(controls >= 7);
    // Side by side within the bar, none over another.
    QList<QRect> parts;
    for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            parts.append(child->geometry());
    }
    std::sort(parts.begin(), parts.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    for (int i = 1; i < parts.size(); ++i)
        QVERIFY(parts[i - 1].right() < parts[i].left());
    QVERIFY(parts.last().right() < bar->width() - 10);
}

void tst_PoemDetailViewLook::writerTitlePlaceholderIsReadable()
{
    // A desktop theme that brings its own placeholder colour, a dark grey meant for light fields.
    const QPalette original = QApplication::palette();
    QPalette themed = original;
    themed.setColor(QPalette::PlaceholderText, QColor(60, 60, 60));
    QApplication::setPalette(themed);
    const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
    Fixture f{QString()};
    const QImage image = f.shown(QSize(1400, 900), true);
    QLineEdit* title = f.pane->headerBar()->writerTitleField();
    QVERIFY(title->isVisible());
    QVERIFY(title->text().isEmpty());
    QCOMPARE(title->placeholderText(), QStringLiteral("Titel"));
    // The placeholder's letters stand out light from the field's dark ground.
    const QRect field = f.inPane(title);
    const QRect letters(field.left(), field.top() + field.height() / 3, 40, field.height() / 3);
    const int contrast = brightestGrey(image, letters) - backgroundGrey(image, field);
    QVERIFY2(contrast >= 60, qPrintable(QString::number(contrast)));
}

void tst_PoemDetailViewLook::stripNeverLiesUnderThePage()
{
    Fixture f;
    // At 1100 the page starts 36 from the edge: the word-count chip stands on paper, not on
    // the dark strip.
    QImage image = f.shown(QSize(1100, 800), true);
    WritingStatsBar* counts = f.pane->footerStatsBar();
    QVERIFY(counts->isVisible());
    const QRect chips = f.inPane(counts);
    QCOMPARE(chips.left(), 36);
    QVERIFY(qGray(image.pixel(chips.left() + 4, chips.center().y())) > 150);
    QVERIFY(qGray(image.pixel(20, 500)) < 50); // the writer colour left of the page
    // Where the page leaves room, the strip is 64 wide.
    image = f.shown(QSize(1700, 800), true);
    QVERIFY(f.inPane(f.pane->footerStatsBar()).left() > 64);
    QVERIFY(qGray(image.pixel(63, 500)) < 50);
    QVERIFY(qGray(image.pixel(64, 500)) > 150);
}

void tst_PoemDetailViewLook::editingControlsInThePaneColours_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("full toolbar") << 1200;
    QTest::newRow("minimal toolbar") << 650;
}

void tst_PoemDetailViewLook::editingControlsInThePaneColours()
{
    QFETCH(int, width);
    Fixture f;
    const QImage image = f.shown(QSize(width, 900), false);
    FormattingToolbar* toolbar = f.pane->formattingToolbar();
    QVERIFY(toolbar);
    const QList<QWidget*> controls{f.pane->metaPanel()->titleField(), f.pane->metaPanel()->dateEdit(),
                                   f.pane->metaPanel()->categoryMenu(), toolbar->button(QStringLiteral("Fett"))};
    // The checkboxes' boxes are no white squares either.
    const QRect box = f.inPane(f.pane->metaPanel()->publishedBox());
    QVERIFY(backgroundGrey(image, QRect(box.left(), box.top(), box.height(), box.height())) < 100);
    for (QWidget* control : controls) {
        QVERIFY(control && control->isVisible());
        const int grey = backgroundGrey(image, f.inPane(control));
        QVERIFY2(grey < 70,
                 qPrintable(control->objectName() + control->accessibleName() + QLatin1Char(' ') + QString::number(grey)));
    }
    // The title field's text stays light on it.
    QVERIFY(brightestGrey(image, f.inPane(f.pane->metaPanel()->titleField())) > 180);
}

void tst_PoemDetailViewLook::sealFollowsTheValue()
{
    Fixture f;
    f.shown(QSize(1000, 900), false);
    QCheckBox* published = f.pane->metaPanel()->publishedBox();
    const auto shows = [published](const char* symbol) {
        const QImage expected =
            SymbolIcons::tintedIcon(QString::fromLatin1(symbol), AppTheme::libraryMutedText()).pixmap(QSize(16, 16)).toImage();
        return published->icon().pixmap(QSize(16, 16)).toImage() == expected;
    };
    QVERIFY(shows("seal"));
    QTest::mouseClick(published, Qt::LeftButton);
    QVERIFY(f.poem->isPublished());
    QVERIFY(shows("checkmark.seal.fill"));
    QTest::mouseClick(published, Qt::LeftButton);
    QVERIFY(!f.poem->isPublished());
    QVERIFY(shows("seal"));
}

void tst_PoemDetailViewLook::notesEditorIsRoundedAndOutlined()
{
    Fixture f;
    const QImage image = f.shown(QSize(1400, 900), true);
    QPlainTextEdit* notes = f.pane->notesEditor();
    QVERIFY(notes->isVisible());
    QWidget* sheet = f.pane->findChild<QWidget*>(QStringLiteral("notesEditorFrame"));
    QVERIFY(sheet);
    QCOMPARE(notes->parentWidget(), sheet);
    const QRect r = f.inPane(sheet);
    // The outline (black at 0.1) is darker than the sheet inside it; the corner is cut round.
    const int outline = qGray(image.pixel(r.center().x(), r.top()));
    const int inside = qGray(image.pixel(r.center().x(), r.top() + 8));
    const int corner = qGray(image.pixel(r.left(), r.top()));
    QVERIFY2(inside - outline >= 10, qPrintable(QStringLiteral("%1 %2").arg(inside).arg(outline)));
    QVERIFY2(corner - outline >= 10, qPrintable(QStringLiteral("%1 %2").arg(corner).arg(outline)));
    QVERIFY(notes->frameShape() == QFrame::NoFrame);
}

void tst_PoemDetailViewLook::writerTitleFieldShowsTheWholeTitle_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("typed");
    for (const int width : {1100, 1120, 1320, 1600, 1920}) {
        for (const bool typed : {false, true}) {
            const QString how = typed ? QStringLiteral(", typed") : QString();
            QTest::newRow(qPrintable(QStringLiteral("%1, long title%2").arg(width).arg(how)))
                << width << "Herbstlied für Jürgen am Ufer" << typed;
            QTest::newRow(qPrintable(QStringLiteral("%1, longer than the field%2").arg(width).arg(how)))
                << width << "Herbstlied für Jürgen am Ufer der Elbe im Nebel" << typed;
        }
    }
}

// Where a line edit draws its text: the contents rect of the style (SE_LineEditContents) less
// its text margins and the 2 points a side QLineEdit keeps.
QRect lineEditTextRect(const QLineEdit* field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    return field->style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, field)
        .marginsRemoved(field->textMargins())
        .adjusted(2, 0, -2, 0);
}

// What a person sees of the title in the pane as drawn now: the field whole (nothing that holds
// it cuts it), the title unscrolled within the style's contents rect, its first and last letters
// drawn. Empty when all is so, else what is not.
QString wholeTitleSeen(Fixture& f, QLineEdit* field, const QString& title)
{
    if (field->visibleRegion() != QRegion(field->rect()))
        return QStringLiteral("the field is cut to %1 of its %2 points")
            .arg(field->visibleRegion().boundingRect().width())
            .arg(field->width());
    const QRect text = lineEditTextRect(field);
    const qreal advance = QFontMetricsF(field->font()).horizontalAdvance(title);
    // QLineEdit scrolls the text (the caret at its end in view) once text and caret are wider.
    const bool fits = int(std::ceil(advance)) + 1 <= text.width();
    const bool shouldFit = QFontMetrics(field->font()).horizontalAdvance(title) + 16 <= 220;
    if (shouldFit && !fits)
        return QStringLiteral("%1 points of title in a contents rect of %2").arg(advance).arg(text.width());
    // The light letters on the dark bar, in the pane as grabbed.
    const QImage image = f.pane->grab().toImage();
    const QRect shown = f.inPane(field);
    int first = -1;
    int last = -1;
    for (int x = shown.left(); x <= shown.right(); ++x) {
        for (int y = shown.top() + 3; y <= shown.bottom() - 3; ++y) {
            if (qGray(image.pixel(x, y)) >= 128) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    if (first < 0)
        return QStringLiteral("no letters drawn");
    const int textLeft = shown.left() + text.left();
    if (fits) {
        // From the first letter to the last (the caret may stand a point after it).
        if (first > textLeft + 3 || last < textLeft + int(advance) - 4 || last > textLeft + int(std::ceil(advance)) + 3)
            return QStringLiteral("letters drawn from %1 to %2, the title runs from %3 to %4")
                .arg(first - textLeft)
                .arg(last - textLeft)
                .arg(0)
                .arg(advance);
    } else if (last < textLeft + text.width() - 4) {
        // Longer than the field: the text fills it up to the caret at its end.
        return QStringLiteral("letters end at %1 of %2").arg(last - textLeft).arg(text.width());
    }
    return QString();
}

// The German bar at every width of the full form (and in the compact one): the controls give
// way (padding, then the toggles' titles, which stay their names), and the title field shows its
// title whole, up to its 220 points; nothing leaves the bar. Checked as a person sees it, with the
// caret at the end of the title: on the pixels of the pane, at once after the last key (before the
// event loop runs again) and once it has run.
void tst_PoemDetailViewLook::writerTitleFieldShowsTheWholeTitle()
{
    QFETCH(int, width);
    QFETCH(QString, title);
    QFETCH(bool, typed);
    Fixture f(typed ? QString() : title);
    f.shown(QSize(width, 900), true);
    QVERIFY(QTest::qWaitForWindowActive(f.pane.get()));
    DetailHeaderBar* header = f.pane->headerBar();
    QWidget* bar = header->currentRow();
    QCOMPARE(bar->objectName(),
             width < 1120 ? QStringLiteral("compactWriterHeaderContent") : QStringLiteral("fullWriterHeaderContent"));
    QLineEdit* field = header->writerTitleField();
    QVERIFY(field->isVisible());
    field->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    if (typed) {
        // A new poem's title, key by key into the field.
        for (const QChar c : title)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    } else {
        field->end(false);
    }
    QCOMPARE(field->text(), title);
    QCOMPARE(field->cursorPosition(), int(title.size()));
    QString unseen = wholeTitleSeen(f, field, title);
    QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("at once: ") + unseen));
    QApplication::processEvents();
    unseen = wholeTitleSeen(f, field, title);
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen));
    QVERIFY(field->width() <= 220);
    QVERIFY2(field->parentWidget()->rect().contains(field->geometry()),
             qPrintable(QStringLiteral("%1 in %2").arg(field->geometry().right()).arg(field->parentWidget()->width())));
    // Nothing over another, nothing beyond the bar.
    QList<QRect> parts;
    for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            parts.append(child->geometry());
    std::sort(parts.begin(), parts.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    for (int i = 1; i < parts.size(); ++i)
        QVERIFY(parts[i - 1].right() < parts[i].left());
    QVERIFY(parts.last().right() < bar->width());
    // A control showing its symbol alone keeps its name for the screen reader and the tooltip.
    for (QToolButton* control : bar->findChildren<QToolButton*>()) {
        QVERIFY(!control->accessibleName().isEmpty());
        if (control->toolButtonStyle() == Qt::ToolButtonIconOnly)
            QVERIFY2(!control->toolTip().isEmpty(), qPrintable(control->accessibleName()));
    }
    if (width >= 1120) {
        QCOMPARE(header->control(QStringLiteral("Liste"))->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QCOMPARE(header->control(QStringLiteral("Fertig"))->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    }
}

void tst_PoemDetailViewLook::writerTitleShowsItsStartWithoutFocus_data()
{
    QTest::addColumn<bool>("typedIn");
    QTest::newRow("opened") << false;
    QTest::newRow("after typing, left with Tab") << true;
}

// A title longer than the compact bar's field: the field without the focus shows the title's
// first letters, with its caret (and so its scrolled text) at the start.
void tst_PoemDetailViewLook::writerTitleShowsItsStartWithoutFocus()
{
    QFETCH(bool, typedIn);
    const QString title = QStringLiteral("Herbstlied für Jürgen am Ufer der Tauber im Nebel des Morgens");
    Fixture f(title);
    f.shown(QSize(1100, 900), true);
    QVERIFY(QTest::qWaitForWindowActive(f.pane.get()));
    DetailHeaderBar* header = f.pane->headerBar();
    QCOMPARE(header->currentRow()->objectName(), QStringLiteral("compactWriterHeaderContent"));
    QLineEdit* field = header->writerTitleField();
    QVERIFY(field->isVisible());
    QVERIFY(QFontMetrics(field->font()).horizontalAdvance(title) > lineEditTextRect(field).width());
    if (typedIn) {
        field->setFocus(Qt::OtherFocusReason);
        field->end(false);
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QStringLiteral("s"), Qt::NoModifier);
        QCOMPARE(field->text(), title + u's');
        QCOMPARE(field->cursorPosition(), int(title.size()) + 1);
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != field);
    }
    QVERIFY(!field->hasFocus());
    QTRY_COMPARE(field->cursorPosition(), 0);
    // The caret at the start stands at the left edge of the text: nothing scrolled out of view.
    const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caretFromLeft = caret.center().x() - lineEditTextRect(field).left();
    QVERIFY2(caretFromLeft <= 3, qPrintable(QString::number(caretFromLeft)));
}

void tst_PoemDetailViewLook::pageHasItsSecondShadow()
{
    Fixture f;
    const QImage image = f.shown(QSize(1400, 900), true);
    const QRect page = f.inPane(f.pane->editor()->parentWidget());
    const int y = page.center().y();
    // Just outside the page's outline lies a faint accent glow; further out, the plain paper.
    const QRgb paper = image.pixel(page.left() - 8, y);
    const QRgb glow = image.pixel(page.left() + 1, y);
    QVERIFY2(redOverBlue(glow) >= redOverBlue(paper) + 4,
             qPrintable(QStringLiteral("%1 %2").arg(redOverBlue(glow)).arg(redOverBlue(paper))));
    QVERIFY(qGray(glow) > 180);
}

void tst_PoemDetailViewLook::onePointIsOnePixel()
{
    Fixture f;
    f.shown(QSize(1000, 900), false);
    RichPoemTextView* editor = f.pane->editor();
    // 17 points of the editor font make a line as high as the font at 17 pixels.
    QFont font = EditorFonts::editorFont(17);
    font.setPixelSize(17);
    const double line = editor->document()->begin().layout()->lineAt(0).height();
    QVERIFY2(std::abs(line - QFontMetricsF(font).height()) <= 1.0,
             qPrintable(QStringLiteral("%1 %2").arg(line).arg(QFontMetricsF(font).height())));
    // A picture of H points takes H pixels of its line.
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    editor->moveCursor(QTextCursor::End);
    QVERIFY(RichTextCommands::insertImage(picture, *editor));
    bool found = false;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            found = true;
            const double points = format.toImageFormat().height();
            const double height = block.layout()->lineAt(0).height();
            QVERIFY(points > 50);
            QVERIFY2(height >= points && height < points + 10, qPrintable(QStringLiteral("%1 %2").arg(height).arg(points)));
        }
    }
    QVERIFY(found);
}

void tst_PoemDetailViewLook::insetScrollsWithTheText_data()
{
    QTest::addColumn<bool>("writer");
    QTest::addColumn<QPoint>("inset");
    QTest::newRow("card") << false << QPoint(18, 18);
    QTest::newRow("paper") << true << QPoint(76, 62);
}

void tst_PoemDetailViewLook::insetScrollsWithTheText()
{
    QFETCH(bool, writer);
    QFETCH(QPoint, inset);
    QString text;
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("Zeile %1\n").arg(i);
    RichPoemTextView view(plainBindings(text), true, QString(),
                          writer ? RichPoemTextView::EditorAppearance::paper : RichPoemTextView::EditorAppearance::standard);
    // On a mid grey, so that light and dark text both stand out.
    QPalette grey = view.palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    view.setPalette(grey);
    view.setAutoFillBackground(true);
    view.resize(700, 500);
    view.show();
    QApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    QTextCursor first(view.document());
    const auto onView = [&view](const QRect& inViewport) { return inViewport.translated(view.viewport()->pos()); };
    // At the top the text starts one inset in from the view's edges.
    QRect line = onView(view.cursorRect(first));
    QVERIFY2(std::abs(line.top() - inset.y()) <= 1, qPrintable(QString::number(line.top())));
    QVERIFY2(std::abs(line.left() - inset.x()) <= 1, qPrintable(QString::number(line.left())));
    // Scrolled down, the band above the text goes up with it: text shows where it was.
    bar->setValue(100);
    QApplication::processEvents();
    line = onView(view.cursorRect(first));
    QVERIFY(std::abs(line.top() - (inset.y() - 100)) <= 1);
    const QImage image = view.grab().toImage();
    const QRgb background = image.pixel(view.width() - 30, 2);
    int ink = 0;
    for (int y = 2; y < inset.y() - 2; ++y) {
        for (int x = inset.x(); x < inset.x() + 120; ++x)
            ink += std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 50 ? 1 : 0;
    }
    QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
    // At the end, the last line ends one inset above the visible bottom.
    bar->setValue(bar->maximum());
    QTextCursor last(view.document());
    last.movePosition(QTextCursor::End);
    last.movePosition(QTextCursor::PreviousBlock);
    line = onView(view.cursorRect(last));
    const int below = view.height() - (line.bottom() + 1);
    QVERIFY2(below >= inset.y() && below <= inset.y() + 30, qPrintable(QString::number(below)));
}

void tst_PoemDetailViewLook::widestPictureIsVisibleWidthLess64()
{
    RichPoemTextView view(plainBindings(QStringLiteral("Mond")), true, QString(), RichPoemTextView::EditorAppearance::standard);
    view.resize(700, 400);
    view.show();
    QApplication::processEvents();
    QVERIFY(!view.verticalScrollBar()->isVisible());
    QCOMPARE(view.maximumPictureWidth(), 636.0);
    view.applyInputs(true, QString(), RichPoemTextView::EditorAppearance::paper);
    QCOMPARE(view.maximumPictureWidth(), 636.0);
}

void tst_PoemDetailViewLook::spellingMarksAreShownUnderMisspeltWords_data()
{
    QTest::addColumn<bool>("writer");
    QTest::addColumn<int>("paragraph"); // characters of the poem's one paragraph, at least
    QTest::newRow("card, a line") << false << 0;
    QTest::newRow("paper, a line") << true << 0;
    // Marked around each change only.
    QTest::newRow("card, a long paragraph") << false << 3 * SpellCheckHighlighter::incrementalCharacters;
}

// The marks are painted under the misspelt words of the text in view, go when a word is put
// right by keys, come under a word typed wrong, and never reach what is stored.
void tst_PoemDetailViewLook::spellingMarksAreShownUnderMisspeltWords()
{
    QFETCH(bool, writer);
    QFETCH(int, paragraph);
    if (!SpellChecker::forPoems().isAvailable())
        QSKIP("no dictionary");
    QString text = QStringLiteral("Der Abend Hauss wiegt die Erde");
    while (text.size() < paragraph)
        text += QStringLiteral(" und an den Bergen hängt die Nacht");
    PoemPane f(text);
    PoemDetailView& pane = f.open(writer);
    RichPoemTextView* editor = pane.editor();
    QTRY_VERIFY(!SpellCheckHighlighter::marks(editor->document()->begin()).isEmpty());
    QApplication::processEvents();
    // Under a word: from the middle of its line to a little below it, in the pane as grabbed.
    const auto underWord = [&](int start, int length) {
        QTextCursor at(editor->document());
        at.setPosition(start);
        const QRect first = editor->cursorRect(at);
        at.setPosition(start + length);
        const QRect last = editor->cursorRect(at);
        const QPoint topLeft = editor->viewport()->mapTo(&pane, QPoint(first.left() + 1, first.center().y()));
        const QPoint bottomRight = editor->viewport()->mapTo(&pane, QPoint(last.left() - 1, last.bottom() + 4));
        return QRect(topLeft, bottomRight);
    };
    QImage shown = pane.grab().toImage();
    QVERIFY(redPixels(shown, underWord(10, 5)) >= 5);
    QCOMPARE(redPixels(shown, underWord(4, 5)), 0); // "Abend"

    // Put right: a click behind the word's last letter, then Backspace.
    QTextCursor behind(editor->document());
    behind.setPosition(15);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, editor->cursorRect(behind).center());
    QCOMPARE(editor->textCursor().position(), 15);
    KeyboardInput::press(Qt::Key_Backspace);
    QApplication::processEvents();
    shown = pane.grab().toImage();
    QCOMPARE(redPixels(shown, underWord(10, 4)), 0);

    // A word typed wrong at the end of the text is marked where the view has scrolled to.
    KeyboardInput::press(Qt::Key_End, Qt::ControlModifier);
    KeyboardInput::type(QStringLiteral(" Qwz"));
    QTRY_VERIFY(editor->visibleArea().contains(editor->cursorRect().center()));
    QApplication::processEvents();
    const int end = editor->document()->characterCount() - 1;
    shown = pane.grab().toImage();
    QVERIFY(redPixels(shown, underWord(end - 3, 3)) >= 5);

    // Stored: the text as typed, and no underline anywhere in its rich text.
    QString expected = text;
    expected.remove(14, 1);
    expected += QStringLiteral(" Qwz");
    QCOMPARE(f.stored(QStringLiteral("text")), QStringList{expected});
    const QByteArray rich = QByteArray::fromHex(f.stored(QStringLiteral("hex(richTextData)")).value(0).toLatin1());
    const std::unique_ptr<QTextDocument> stored = PoemRichText::decode(rich);
    QVERIFY(stored);
    QCOMPARE(stored->toPlainText(), expected);
    for (QTextBlock block = stored->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QVERIFY(!format.hasProperty(QTextFormat::TextUnderlineStyle)
                    || format.underlineStyle() == QTextCharFormat::NoUnderline);
            QVERIFY(!format.hasProperty(QTextFormat::TextUnderlineColor));
        }
    }
}

void tst_PoemDetailViewLook::editorPaintsWhatStandsBehindIt_data()
{
    QTest::addColumn<bool>("writer");
    QTest::newRow("card") << false;
    QTest::newRow("paper") << true;
}

// A key, the caret's blink, a selection and scrolling repaint the editor alone, not the pane
// and the frame behind it; and what is on screen after them is, pixel for pixel, what the
// pane shows when all of it is painted with an editor that lets the widgets behind it show.
void tst_PoemDetailViewLook::editorPaintsWhatStandsBehindIt()
{
    QFETCH(bool, writer);
    QString text;
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("Zeile %1 über Wälder und Städte im Abendlicht\n").arg(i + 1);
    Fixture f(QStringLiteral("Abend"), text);
    f.pane->setFocusMode(writer);
    f.pane->setEditing(true);
    f.pane->resize(1100, 800);
    f.pane->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.pane.get()));
    RichPoemTextView* editor = f.pane->editor();
    editor->setFocus();
    QTextCursor middle(editor->document());
    middle.setPosition(editor->document()->characterCount() / 2);
    editor->setTextCursor(middle);
    QApplication::processEvents();
    auto* frame = f.pane->findChild<QWidget*>(QStringLiteral("editorFrame"));
    QVERIFY(frame);

    // What the pane and the frame repaint in the editor's text area (its scroll bar aside),
    // in the pane's coordinates; and the editor's own paints.
    struct PaintWatch : QObject {
        QWidget* pane = nullptr;
        QRegion behind;
        int paints = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                auto* widget = static_cast<QWidget*>(watched);
                behind += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(pane, QPoint(0, 0)));
                ++paints;
            }
            return false;
        }
    } behind, shown;
    behind.pane = shown.pane = f.pane.get();
    f.pane->installEventFilter(&behind);
    frame->installEventFilter(&behind);
    editor->viewport()->installEventFilter(&shown);
    const auto textArea = [&] {
        QRegion area(QRect(editor->mapTo(f.pane.get(), QPoint(0, 0)), editor->size()));
        QScrollBar* bar = editor->verticalScrollBar();
        if (bar->isVisible())
            area -= QRect(bar->mapTo(f.pane.get(), QPoint(0, 0)), bar->size());
        return area;
    };
    KeyboardInput::type(QStringLiteral("und leise"));
    QApplication::processEvents();
    QVERIFY(shown.paints > 0);
    KeyboardInput::press(Qt::Key_Left, Qt::ShiftModifier);
    KeyboardInput::press(Qt::Key_Left, Qt::ShiftModifier);
    editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->value() + 137);
    QApplication::processEvents();
    QTest::qWait(QApplication::cursorFlashTime() / 2 + 50);
    QVERIFY2(behind.behind.intersected(textArea()).isEmpty(),
             qPrintable(QDebug::toString(behind.behind.intersected(textArea()))));

    QScreen* screen = f.pane->screen();
    const QImage painted = screen->grabWindow(f.pane->winId()).toImage();
    editor->setBackdrop({});
    f.pane->repaint();
    const QImage whole = screen->grabWindow(f.pane->winId()).toImage();
    QCOMPARE(painted.size(), whole.size());
    QVERIFY(painted == whole);
}

void tst_PoemDetailViewLook::screenshots()
{
    QUILL_SCREENSHOTS_ONLY();
    // The writer mode of a new poem (no title yet) beside the other shots of the pane.
    Fixture f{QString()};
    const QString folder = QStringLiteral(QUILL_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    struct Shot {
        const char* name;
        QSize size;
        bool writer;
    };
    const Shot shots[] = {
        {"editor-pane-writer-untitled-1100", {1100, 800}, true},
        {"editor-pane-writer-untitled-1119", {1119, 900}, true},
        {"editor-pane-writer-untitled-1400", {1400, 900}, true},
        {"editor-pane-editing-untitled-1000", {1000, 800}, false},
    };
    for (const Shot& shot : shots) {
        const QImage image = f.shown(shot.size, shot.writer);
        QCOMPARE(image.size(), shot.size);
        QVERIFY(image.save(folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png")));
    }
}

QTEST_MAIN(tst_PoemDetailViewLook)
#include "tst_PoemDetailViewLook.moc"
