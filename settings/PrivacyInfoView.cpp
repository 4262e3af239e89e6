/*
 * Shows the privacy notes as a window-modal sheet: a header row with a lock symbol, the title and
 * a close button, above a scrolling column of titled paragraphs. paragraphs() supplies the
 * localised (title, text) pairs in display order. The constructor passes each pair to
 * privacyBlock(), which adds a selectable title label and a selectable note label to the column.
 * The close button ends the sheet through reject().
 */
#include "settings/PrivacyInfoView.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "platform/ScreenFit.h"
#include "platform/SymbolIcons.h"
#include "settings/SettingsStyle.h"
#include "widgets/WindowShortcuts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

QList<std::pair<QString, QString>> PrivacyInfoView::paragraphs()
{
    // The keys hold non-ASCII letters, so they are read as UTF-8 before the lookup.
    const auto l = [](const char* key) { return L10n::localized(QString::fromUtf8(key)); };
    return {
        {l("Rechte und Kontakt"),
         l("Betroffene Personen können Auskunft, Berichtigung oder Löschung personenbezogener Daten verlangen, "
           "soweit keine gesetzlichen Aufbewahrungspflichten entgegenstehen. Weitere Informationen zur "
           "Verarbeitung personenbezogener Daten werden im Rahmen des Kaufs und Supports bereitgestellt.")},
        // This build opens no network connection of its own: an update check only reads a
        // feed that has been configured on this computer.
        {l("Aktualisierungen"),
         l("quillStead baut selbst keine Netzwerkverbindung auf. Nach Updates wird nur gesucht, wenn ein "
           "Updatekanal eingerichtet ist; dann liest quillStead dessen Angaben von diesem Rechner. "
           "Die automatische Prüfung lässt sich in den Einstellungen ausschalten. quillStead lädt und "
           "installiert nichts selbst.")},
    };
}

PrivacyInfoView::PrivacyInfoView(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PrivacyInfoView"));
    setWindowTitle(L10n::localized(QStringLiteral("Datenschutzhinweise")));
    WindowShortcuts::closeOnKeys(this);
    // Window modality blocks input only to the parent's window, not to the whole application.
    setWindowModality(Qt::WindowModal);
    ScreenFit::keep(this, QSize(620, 560), QSize(620, 560));
    SettingsStyle::fillBackground(this, SettingsStyle::windowBackground());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(22, 22, 22, 22);
    root->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* symbol = new QLabel;
    symbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("lock.shield"), 20, AppTheme::accent()));
    header->addWidget(symbol);
    auto* title = new QLabel(L10n::localized(QStringLiteral("Datenschutzhinweise")));
    title->setObjectName(QStringLiteral("privacyTitle"));
    title->setFont(SettingsStyle::roboto(22, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    auto* close = new QPushButton(L10n::localized(QStringLiteral("Schließen")));
    close->setObjectName(QStringLiteral("privacyClose"));
    // Without this, the button in a dialog could become the default button, and Return would close
    // the sheet.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    root->addLayout(header);

    auto* scroll = new QScrollArea;
    // The content widget takes the viewport's width. With the horizontal bar always off, the
    // paragraphs are never scrolled sideways and only the vertical bar appears, when the text is
    // taller than the view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("privacyParagraphs"));
    // The content gets the window's background too, so the scrolled area does not show a different
    // colour behind the paragraphs.
    SettingsStyle::fillBackground(content, SettingsStyle::windowBackground());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    for (const auto& [blockTitle, text] : paragraphs())
        privacyBlock(column, blockTitle, text);
    // The closing stretch keeps the blocks at the top when together they are shorter than the
    // view.
    column->addStretch(1);
    scroll->setWidget(content);
    // A stretch factor of 1 gives the scroll area all the height the header row leaves.
    root->addWidget(scroll, 1);
}

void PrivacyInfoView::privacyBlock(QVBoxLayout* into, const QString& title, const QString& text)
{
    auto* block = new QVBoxLayout;
    block->setSpacing(5);
    auto* titleLabel = new QLabel(title);
    titleLabel->setFont(SettingsStyle::roboto(14, QFont::DemiBold));
    // The title can be selected like the text, so a copied passage can include its heading.
    titleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    block->addWidget(titleLabel);
    auto* textLabel = new QLabel(text);
    textLabel->setObjectName(QStringLiteral("privacyText"));
    SettingsStyle::makeNote(textLabel);
    textLabel->setFont(SettingsStyle::roboto(13));
    textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    block->addWidget(textLabel);
    // Each block is its own layout: 5 pixels between a title and its text, inside the 14 pixels
    // the column puts between blocks.
    into->addLayout(block);
}
