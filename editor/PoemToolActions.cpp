/*
 * Carries out the pane's tool commands only through the Hooks it was given, holding no other
 * state. The footer is built from the settings and today's date and sent to the rich text view as
 * an append. A picture is chosen in an open panel whose answer comes later; it is inserted only if
 * the same poem is still shown and being edited, and then the poem is saved. A rhyme search takes
 * the word at the caret, or one typed into an alert, lowercases it and opens the provider's URL.
 * Picture failures go to the status line, while a search without a usable word ends silently.
 */
#include "editor/PoemToolActions.h"

#include "app/AppPreferences.h"
#include "app/L10n.h"
#include "app/Poem.h"
#include "editor/RichPoemTextView.h"
#include "editor/RichTextCommands.h"
#include "platform/Clock.h"
#include "platform/PanelService.h"
#include "platform/Workspace.h"
#include "widgets/FolderPanels.h"

#include <QApplication>
#include <QPointer>

PoemToolActions::PoemToolActions(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

QString PoemToolActions::standardPoemFooter()
{
    // Both settings are trimmed, so a value made only of spaces counts as missing and drops its
    // part of the footer.
    const QString author = AppPreferences::poemFooterAuthor().trimmed();
    const QString place = AppPreferences::poemFooterPlace().trimmed();
    // One pattern for every locale: two-digit day and month, four-digit year.
    const QString date = quill::Clock::today().toString(QStringLiteral("dd.MM.yyyy"));
    QStringList lines;
    // With an author, the © line and an empty string are added, and join turns the empty string
    // into a blank line; author "A" and place "B" give "© A", an empty line, then "B, " followed
    // by the date.
    if (!author.isEmpty())
        lines << QStringLiteral("© ") + author << QString();
    lines << (place.isEmpty() ? date : place + QStringLiteral(", ") + date);
    return lines.join(QLatin1Char('\n'));
}

void PoemToolActions::insertFooter()
{
    // send is static, so the footer needs no editor from the hooks.
    RichPoemTextView::send(RichTextCommand::appendText(standardPoemFooter()));
}

void PoemToolActions::openImageImportPanel()
{
    PanelService::OpenPanel panel;
    panel.title = L10n::localized(QStringLiteral("Bild einfügen"));
    panel.message = L10n::localized(QStringLiteral("Wähle ein Bild, das an der aktuellen Cursorposition eingefügt werden soll."));
    // Only the label is localized; the extension list in the usual "Label (*.ext ...)" form is the
    // same for every locale.
    panel.nameFilters = {L10n::localized(QStringLiteral("Bilder"))
                         + QStringLiteral(" (*.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp *.webp *.heic)")};
    // No folder is remembered for pictures: the panel starts where every panel starts then.
    panel.directory = FolderPanels::startFolder({});
    // The completion acts on the poem shown now, and only through this pane's own editor: a
    // closed pane (and these actions with it) takes no answer.
    QPointer<Poem> shown = m_hooks.poem();
    QPointer<QWidget> window = m_hooks.window;
    PanelService::shared().runOpenPanel(m_hooks.window, panel, [this, window, shown](std::optional<QString> path) {
        // The window is tested before `this` is used. A cancelled panel (no path) or an empty path
        // also ends here.
        if (!window || !path || path->isEmpty())
            return;
        insertPictureFile(shown, *path);
    });
}

bool PoemToolActions::insertPictureFile(Poem* target, const QString& path)
{
    RichPoemTextView* editor = m_hooks.editor();
    // || stops at the first true test, so insertImageFile runs only after the poem still matches,
    // editing is on and an editor exists.
    if (!target || target != m_hooks.poem() || !m_hooks.isEditing() || !editor
        || !RichTextCommands::insertImageFile(path, *editor)) {
        m_hooks.setStatus(L10n::localized(QStringLiteral("Das Bild konnte nicht eingefügt werden.")));
        return false;
    }
    // The picture is already in the text, so a failed save still returns true; the store's message
    // replaces %@ in the status.
    if (const std::optional<QString> failure = m_hooks.stampAndSave())
        m_hooks.setStatus(
            L10n::localized(QStringLiteral("Bild konnte nicht gespeichert werden: %@")).replace(QLatin1String("%@"), *failure));
    return true;
}

void PoemToolActions::openRhymeSearch(std::optional<RhymeProvider> provider)
{
    const RhymeProvider service = provider.value_or(AppPreferences::defaultRhymeProvider());
    // The word at the caret is tried first, and the user is asked only when there is none.
    std::optional<QString> word = RichPoemTextView::currentWordForRhymeSearch();
    if (!word)
        word = promptForRhymeWord(m_hooks.window);
    if (!word)
        return;
    const std::optional<QString> normalized = normalizedRhymeWord(*word);
    // A typed text the view's rule rejects ends the search as silently as a cancel.
    if (!normalized)
        return;
    const std::optional<QUrl> url = RhymeProviders::url(service, *normalized);
    if (!url)
        return;
    Workspace::shared().openUrl(*url);
}

std::optional<QString> PoemToolActions::promptForRhymeWord(QWidget* parent)
{
    PanelService::Alert alert;
    alert.message = L10n::localized(QStringLiteral("Reime suchen"));
    alert.informativeText = L10n::localized(QStringLiteral("Gib ein Wort ein, zu dem quillStead Reime suchen soll."));
    alert.buttons = {L10n::localized(QStringLiteral("Suchen")), L10n::localized(QStringLiteral("Abbrechen"))};
    alert.hasTextField = true;
    alert.textFieldPlaceholder = L10n::localized(QStringLiteral("Wort"));
    alert.textFieldSize = QSize(260, 24);
    const PanelService::AlertResult result = PanelService::shared().runAlert(parent, alert);
    // Index 0 is the first button, the search one; any other answer gives no word.
    if (result.button != 0)
        return std::nullopt;
    return result.text;
}

std::optional<QString> PoemToolActions::normalizedRhymeWord(const QString& text)
{
    const std::optional<QString> word = RichPoemTextView::rhymeSearchWord(text.trimmed());
    if (!word)
        return std::nullopt;
    return word->toLower();
}

void PoemToolActions::toggleFullScreen()
{
    // This acts on whichever application window is active, not on the pane's window from the
    // hooks.
    QWidget* window = QApplication::activeWindow();
    if (!window)
        return;
    if (window->isFullScreen())
        window->showNormal();
    else
        window->showFullScreen();
}
