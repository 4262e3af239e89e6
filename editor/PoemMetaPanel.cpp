/*
 * Builds the metadata card's controls and their read-only labels, and wires each control's user
 * edit straight to a PoemEditSession setter. showValues loads the session's poem into every
 * control and label with the date edit and category menu signals blocked, so loading writes
 * nothing back. showOwnEdit refreshes only the labels and flags. refreshCategories rebuilds the
 * category menu from the session's names, both in showValues and whenever the event filter sees
 * the menu about to be used. setEditing switches between controls and labels, and setCompact
 * changes spacing and row direction.
 */
#include "editor/PoemMetaPanel.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/Poem.h"
#include "editor/EditorFonts.h"
#include "editor/PoemDateText.h"
#include "editor/PoemDetailLayout.h"
#include "editor/PoemEditSession.h"
#include "platform/Clock.h"
#include "platform/LocalizedCompare.h"
#include "platform/SymbolIcons.h"
#include "widgets/ShownText.h"
#include "widgets/StyledLabel.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <limits>

PoemMetaPanel::PoemMetaPanel(PoemEditSession* session, QWidget* parent)
    : RoundedPanel(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("metaPanel"));
    setLook({AppTheme::withAlpha(AppTheme::libraryCard(), 0.88),
             AppTheme::libraryBorder(),
             1,
             PoemDetailLayout::panelCornerRadius,
             {},
             0});
    setMaximumWidth(1180);
    m_layout = new QVBoxLayout(this);
    m_layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // Title: the field while editing, the text otherwise.
    m_titleField = new QLineEdit(this);
    m_titleField->setObjectName(QStringLiteral("titleField"));
    // A poem's title may be longer than a line edit keeps by default: never cut it.
    m_titleField->setMaxLength(std::numeric_limits<int>::max());
    // textEdited fires only for typing, not for setText, so loading a title in showTexts never
    // reaches the session.
    connect(m_titleField, &QLineEdit::textEdited, m_session, &PoemEditSession::setTitle);
    m_titleLabel = StyledLabel::make(QString(), EditorFonts::roboto(34, QFont::Medium), AppTheme::libraryText(), this,
                                     Qt::PlainText, "titleLabel");
    m_titleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_titleLabel->setWordWrap(true);
    m_layout->addWidget(m_titleField);
    m_layout->addWidget(m_titleLabel);

    // Date and category.
    auto* dateControl = new QWidget(this);
    auto* dateRow = new QHBoxLayout(dateControl);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(6);
    auto* calendar = new QLabel(dateControl);
    calendar->setPixmap(SymbolIcons::pixmap(QStringLiteral("calendar"), 16, AppTheme::gold()));
    dateRow->addWidget(calendar);
    m_dateEdit = new QDateEdit(dateControl);
    m_dateEdit->setObjectName(QStringLiteral("dateEdit"));
    calendar->setBuddy(m_dateEdit);
    m_dateEdit->setCalendarPopup(true);
    m_dateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // A fixed German locale and format show day and month as two digits and a four-digit year,
    // whatever language the app uses.
    m_dateEdit->setLocale(QLocale(QLocale::German, QLocale::Germany));
    // dateChanged also fires for setDate, which is why showValues blocks this editor's signals
    // while it loads.
    connect(m_dateEdit, &QDateEdit::dateChanged, m_session, &PoemEditSession::setDay);
    // A pick of the day already shown changes nothing in the field, yet a poem without a date
    // stores it.
    connect(m_dateEdit->calendarWidget(), &QCalendarWidget::clicked, m_session, &PoemEditSession::setDay);
    connect(m_dateEdit->calendarWidget(), &QCalendarWidget::activated, m_session, &PoemEditSession::setDay);
    dateRow->addWidget(m_dateEdit);
    m_dateLabel = StyledLabel::make(QString(), EditorFonts::roboto(14), AppTheme::libraryMutedText(), dateControl, Qt::PlainText,
                                    "dateLabel");
    m_dateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dateRow->addWidget(m_dateLabel);

    auto* categoryControl = new QWidget(this);
    auto* categoryRow = new QHBoxLayout(categoryControl);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    categoryRow->setSpacing(8);
    auto* tag = new QLabel(categoryControl);
    tag->setPixmap(SymbolIcons::pixmap(QStringLiteral("tag"), 16, AppTheme::gold()));
    categoryRow->addWidget(tag);
    m_categoryMenu = new QComboBox(categoryControl);
    m_categoryMenu->setObjectName(QStringLiteral("categoryMenu"));
    tag->setBuddy(m_categoryMenu);
    m_categoryMenu->setMinimumWidth(120);
    m_categoryMenu->setMaximumWidth(360);
    m_categoryMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated fires only for a user's choice. The item data holds the full stored name, while
    // the shown text may be the bounded form. The first entry carries an empty string, which
    // clears the category.
    connect(m_categoryMenu, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_session->setCategory(m_categoryMenu->itemData(index).toString());
    });
    // The names are kept in the settings window: the menu reads them again before each use.
    m_categoryMenu->installEventFilter(this);
    categoryRow->addWidget(m_categoryMenu);
    m_categoryLabel = StyledLabel::make(QString(), EditorFonts::roboto(14), AppTheme::libraryMutedText(), categoryControl,
                                        Qt::PlainText, "categoryLabel");
    m_categoryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    categoryRow->addWidget(m_categoryLabel);

    // A plain QBoxLayout so that setCompact can turn the row into a column.
    m_dateCategoryRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_dateCategoryRow->addWidget(dateControl, 0, Qt::AlignLeft);
    m_dateCategoryRow->addStretch(1);
    m_dateCategoryRow->addWidget(categoryControl, 0, Qt::AlignLeft);
    m_layout->addLayout(m_dateCategoryRow);

    // Flags.
    auto* flags = new QHBoxLayout;
    flags->setSpacing(14);
    m_published = new QCheckBox(this);
    m_published->setObjectName(QStringLiteral("publishedBox"));
    m_podcast = new QCheckBox(this);
    m_podcast->setObjectName(QStringLiteral("podcastBox"));
    for (QCheckBox* box : {m_published, m_podcast}) {
        box->setPalette(PoemDetailLayout::libraryControlPalette(box->palette()));
        box->setFont(EditorFonts::roboto(13));
        StyledLabel::setTextColor(box, AppTheme::libraryMutedText());
        flags->addWidget(box);
    }
    flags->addStretch(1);
    // clicked comes only from the user. showFlags then swaps the symbol to match the value the
    // session now holds.
    connect(m_published, &QCheckBox::clicked, this, [this](bool on) {
        m_session->setPublished(on);
        showFlags();
    });
    connect(m_podcast, &QCheckBox::clicked, this, [this](bool on) {
        m_session->setInPodcast(on);
        showFlags();
    });
    m_layout->addLayout(flags);

    for (QWidget* control : std::initializer_list<QWidget*>{m_titleField, m_dateEdit, m_categoryMenu})
        control->setPalette(PoemDetailLayout::libraryControlPalette(control->palette()));
    // Sets the placeholder, the accessible names and the box texts, which are built empty above.
    retranslate();
}

void PoemMetaPanel::showValues()
{
    // The blockers come before the early return and are released when the method leaves, so
    // setDate and setCurrentIndex below never call the session setters.
    const QSignalBlocker blockDate(m_dateEdit);
    const QSignalBlocker blockMenu(m_categoryMenu);
    Poem* poem = m_session->poem();
    if (!poem)
        return;
    showTexts();
    const std::optional<QDateTime> date = poem->date();
    // Without a stored date the editor shows today while the label says "unbekannt". Because the
    // signal is blocked, today is not stored. Picking that same day is caught by the calendar's
    // clicked signal.
    const QDate shown = date ? date->toLocalTime().date() : quill::Clock::today();
    if (m_dateEdit->date() != shown)
        m_dateEdit->setDate(shown);
    refreshCategories();
    showFlags();
}

void PoemMetaPanel::showOwnEdit()
{
    // The date editor and the category menu are left untouched, since the user has just set them.
    if (!m_session->poem())
        return;
    showTexts();
    showFlags();
}

// Callers have a poem.
void PoemMetaPanel::showTexts()
{
    Poem* poem = m_session->poem();
    const QString title = poem->title().value_or(QString());
    // A field's own edit is never written back into it (showInField leaves an equal text alone).
    ShownText::showInField(m_titleField, title);
    // An empty or missing title shows the localized "(ohne Titel)". Any other title is shown
    // through ShownText::bounded.
    m_titleLabel->setText(title.isEmpty() ? L10n::localized(QStringLiteral("(ohne Titel)")) : ShownText::bounded(title));
    const std::optional<QDateTime> date = poem->date();
    m_dateLabel->setText(date ? PoemDateText::formatted(*date) : L10n::localized(QStringLiteral("unbekannt")));
    const QString category = poem->category().value_or(QString());
    // An empty or missing category shows a dash.
    m_categoryLabel->setText(category.isEmpty() ? QStringLiteral("—") : ShownText::bounded(category));
}

void PoemMetaPanel::showFlags()
{
    Poem* poem = m_session->poem();
    if (!poem)
        return;
    // The symbol follows the value: a click has checked the box already, so the symbol shown
    // is compared, not the box.
    const auto show = [](QCheckBox* box, bool on, const QString& symbol) {
        // Only a changed value is written, so the box is left alone after a click has already
        // checked it.
        if (box->isChecked() != on)
            box->setChecked(on);
        // The box's "symbol" property stores the symbol now shown, so the icon is rebuilt only
        // when the symbol name changes.
        if (box->property("symbol").toString() != symbol) {
            box->setIcon(SymbolIcons::tintedIcon(symbol, AppTheme::libraryMutedText()));
            box->setProperty("symbol", symbol);
        }
    };
    const bool published = poem->isPublished();
    const bool podcast = poem->inPodcast();
    show(m_published, published, published ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("seal"));
    show(m_podcast, podcast, podcast ? QStringLiteral("mic.fill") : QStringLiteral("mic"));
}

void PoemMetaPanel::refreshCategories()
{
    const QSignalBlocker block(m_categoryMenu);
    Poem* poem = m_session->poem();
    // Without a poem, or with an empty category, own stays empty and the menu selects "Keine
    // Kategorie".
    const QString own = poem ? LocalizedCompare::trimmedWhitespaceAndNewlines(poem->category().value_or(QString())) : QString();
    // The list read shares its data with the one shown while the settings hold the same
    // names: then the comparison costs nothing and the menu stays as it is.
    const QStringList names = m_session->availableCategories();
    // The menu is rebuilt when the names differ, or when its item count no longer equals the names
    // plus the leading "Keine Kategorie" entry.
    if (names != m_shownCategories || m_categoryMenu->count() != names.size() + 1) {
        // The entries in one model, handed over at once: adding them one by one makes the
        // menu take each in turn.
        auto* model = new QStandardItemModel(m_categoryMenu);
        QList<QStandardItem*> items;
        items.reserve(names.size() + 1);
        auto* none = new QStandardItem(L10n::localized(QStringLiteral("Keine Kategorie")));
        // The empty user data marks this entry. retranslate relies on it to find and rename item
        // 0.
        none->setData(QString(), Qt::UserRole);
        items.append(none);
        for (const QString& name : names) {
            auto* item = new QStandardItem(ShownText::bounded(name));
            item->setData(name, Qt::UserRole);
            items.append(item);
        }
        model->appendColumn(items);
        m_categoryMenu->setModel(model);
        m_shownCategories = names;
    }
    // The offset of 1 skips "Keine Kategorie". If own is third in the names (index 2), it gives 3.
    // If own is not among the names, indexOf gives -1 and the sum is 0, the "Keine Kategorie"
    // entry.
    const qsizetype at = own.isEmpty() ? 0 : m_shownCategories.indexOf(own) + 1;
    m_categoryMenu->setCurrentIndex(int(std::max<qsizetype>(0, at)));
}

void PoemMetaPanel::setEditing(bool editing)
{
    m_titleField->setVisible(editing);
    m_titleLabel->setVisible(!editing);
    m_dateEdit->setVisible(editing);
    m_dateLabel->setVisible(!editing);
    m_categoryMenu->setVisible(editing);
    m_categoryLabel->setVisible(!editing);
    // The flag boxes stay visible outside editing, but they are disabled so they cannot be
    // clicked.
    m_published->setEnabled(editing);
    m_podcast->setEnabled(editing);
}

void PoemMetaPanel::setCompact(bool compact)
{
    const int pad = compact ? 10 : 18;
    m_layout->setContentsMargins(pad, pad, pad, pad);
    m_layout->setSpacing(compact ? 7 : 12);
    // The compact form stacks the date above the category.
    m_dateCategoryRow->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_dateCategoryRow->setSpacing(compact ? 5 : 12);
    m_titleField->setFont(EditorFonts::roboto(compact ? 18 : 22, QFont::Medium));
}

void PoemMetaPanel::retranslate()
{
    // fromUtf8 keeps non-ASCII source texts such as "Veröffentlicht" intact before they are
    // localized.
    const auto text = [](const char* german) { return L10n::localized(QString::fromUtf8(german)); };
    m_titleField->setPlaceholderText(text("Titel"));
    m_titleField->setAccessibleName(m_titleField->placeholderText());
    m_dateEdit->setAccessibleName(text("Datum"));
    m_categoryMenu->setAccessibleName(text("Kategorie"));
    // Before the first refresh the menu is empty. Afterwards, only the entry with empty data, the
    // "Keine Kategorie" entry, gets the new language.
    if (m_categoryMenu->count() > 0 && m_categoryMenu->itemData(0).toString().isEmpty())
        m_categoryMenu->setItemText(0, text("Keine Kategorie"));
    m_published->setText(text("Veröffentlicht"));
    m_podcast->setText(text("Podcast"));
}

bool PoemMetaPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The menu is refreshed on a press, key, wheel or focus before it opens or changes its choice,
    // so names edited in the settings window show up. The event is not consumed here: it goes on
    // to RoundedPanel::eventFilter.
    if (watched == m_categoryMenu) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::FocusIn:
            refreshCategories();
            break;
        default:
            break;
        }
    }
    return RoundedPanel::eventFilter(watched, event);
}
