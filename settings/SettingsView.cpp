/*
 * Builds the scrolling settings column: a header, the privacy note, and cards for backup, updates,
 * language, writing, categories, rhymes and folders. Each control keeps its value in a member and
 * writes the preference through `keepChange`. `keepChange` wraps the write in a
 * `UserDefaults::WriteCheck` and shows or hides the failure label below the scroll area.
 * Translatable texts are registered as an owner plus a setter closure, and `retranslate` reruns
 * the setters whose owner still exists. After each folder change the folder card is rebuilt whole.
 * The Tab order is recomputed from layout order after building, after category rows change, and
 * after a rebuild.
 */
#include "settings/SettingsView.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "platform/PanelService.h"
#include "platform/ScreenFit.h"
#include "platform/SymbolIcons.h"
#include "platform/UserDefaults.h"
#include "settings/FocusKeeper.h"
#include "settings/PrivacyInfoView.h"
#include "settings/SettingsCategorySection.h"
#include "settings/SettingsStyle.h"
#include "settings/UpdateManager.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FolderPanels.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The width of the scrolled column in points. The window adds the vertical scroll bar's width to
// it.
constexpr int kContentWidth = 560;

// Keys are the German texts written in this file, read as UTF-8 before the lookup.
QString loc(const char* key)
{
    return L10n::localized(QString::fromUtf8(key));
}

// A card: the content on a rounded rectangle with the control background and a 1-point
// border in the accent's border colour.
class SectionCard : public QFrame {
public:
    explicit SectionCard(QWidget* parent = nullptr)
        : QFrame(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The rectangle is inset by half a point so that the 1-point stroke, which is centred on
        // the path, lies wholly inside the widget and is not clipped at its edges. The corner
        // radius is 8.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, SettingsStyle::cardBackground());
        painter.setPen(QPen(AppTheme::border(), 1));
        painter.drawPath(path);
    }
};

// A plain horizontal line is drawn in the palette's WindowText colour, so setting that role to the
// theme's border colour colours the rule.
QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, AppTheme::border());
    line->setPalette(p);
    return line;
}

} // namespace

// The preference values are read from AppPreferences once, here. After that, each edit updates the
// member and the stored preference together, and the controls are built from the members.
SettingsView::SettingsView(ManagedObjectContext& context, QStringList fontNames, UpdateManager& updateManager, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_updateManager(updateManager)
    , m_automaticDailyBackupEnabled(AppPreferences::automaticDailyBackupEnabled())
    , m_defaultRhymeProvider(AppPreferences::defaultRhymeProvider())
    , m_editorFontName(AppPreferences::editorFontName())
    , m_poemFooterAuthor(AppPreferences::poemFooterAuthor())
    , m_poemFooterPlace(AppPreferences::poemFooterPlace())
    , m_appLanguage(AppPreferences::appLanguage())
    , m_folderRefreshID(QUuid::createUuid())
    , m_fontNames(std::move(fontNames))
{
    setObjectName(QStringLiteral("SettingsView"));
    SettingsStyle::fillBackground(this, SettingsStyle::windowBackground());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar is always shown, so the window width that includes it does not change when
    // the content grows past the window height.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(m_scroll);
    // Below the scrolled content, so that it is seen wherever the change was made.
    m_writeFailureLabel = SettingsStyle::noteLabel(QString());
    // This label sits outside the scroll area. It stays hidden and empty until a write fails.
    m_writeFailureLabel->setObjectName(QStringLiteral("settingsWriteFailure"));
    m_writeFailureLabel->setContentsMargins(20, 6, 20, 8);
    m_writeFailureLabel->setWordWrap(true);
    m_writeFailureLabel->hide();
    outer->addWidget(m_writeFailureLabel);
    // Texts registered while building are only stored, because `m_translated` is still false.
    // Their setters first run in the `retranslate` call that follows.
    buildContent();
    retranslate();
    // For example, a scroll bar hint of 15 gives a width of 560 + 15 = 575. The starting height is
    // 760.
    const int width = kContentWidth + m_scroll->verticalScrollBar()->sizeHint().width();
    resize(width, 760);
    // The column scrolls: on a low screen the window is as high as the screen.
    ScreenFit::keep(this, QSize(width, 240));

    // The update card is refreshed whenever the updater reports a change.
    connect(&m_updateManager, &UpdateManager::changed, this, &SettingsView::syncUpdateSection);
    // Window texts and the locale follow a language change at once; the controls, what they
    // hold, the scroll place and the keyboard stay.
    connect(&L10n::languageNotifier(), &L10n::LanguageNotifier::languageChanged, this, &SettingsView::languageChanged);
}

SettingsView::~SettingsView() = default;

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored. Only shows the program itself causes reload the categories.
    if (!event->spontaneous())
        m_categorySection->refreshCategories();
}

void SettingsView::buildContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsColumn"));
    SettingsStyle::fillBackground(content, SettingsStyle::windowBackground());
    // Horizontal scrolling is off, so the column keeps this width whatever the window size.
    content->setFixedWidth(kContentWidth);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(18);
    m_column->addWidget(header());
    m_column->addWidget(privacyBox());
    m_column->addWidget(settingsSection("Sicherung", backupSection()));
    m_column->addWidget(settingsSection("Aktualisierungen", updateSection()));
    m_column->addWidget(settingsSection("Sprache", languageSection()));
    m_column->addWidget(settingsSection("Schreiben", writingSection()));
    // The category card does its own writing. It reports each outcome through `settingsWritten`
    // into `showWriteOutcome`, instead of going through `keepChange`.
    m_categorySection = new SettingsCategorySection(m_context);
    connect(m_categorySection, &SettingsCategorySection::settingsWritten, this, &SettingsView::showWriteOutcome);
    // If no callback has been set, a save by the category card triggers nothing further here.
    connect(m_categorySection, &SettingsCategorySection::poemsSaved, this, [this] {
        if (m_onPoemsSaved)
            m_onPoemsSaved();
    });
    // When the rows are remade, the whole Tab order is rebuilt. When rows are appended, the card
    // passes its last stop, and only the sections below it are chained after that stop.
    connect(m_categorySection, &SettingsCategorySection::rowsRemade, this, &SettingsView::orderTabsAsShown);
    connect(m_categorySection, &SettingsCategorySection::rowsAppended, this, &SettingsView::moveStopsBelowCategories);
    m_column->addWidget(settingsSection("Kategorien", m_categorySection));
    m_column->addWidget(settingsSection("Reime", rhymeSection()));
    // The section is kept in a member so that `rebuildFolderSection` can find its place in the
    // column and replace it.
    m_folderSection = folderSection();
    m_column->addWidget(m_folderSection);
    // The stretch keeps the cards at the top when the window is taller than the column.
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    // The Tab order is computed here, once every card is in the column's layout.
    orderTabsAsShown();
}

void SettingsView::retranslate()
{
    // Child widgets that have no locale of their own inherit this one for their formatting.
    setLocale(L10n::locale());
    setWindowTitle(loc("Einstellungen"));
    // Each text once; the texts of parts gone since are forgotten.
    m_texts.erase(std::remove_if(m_texts.begin(), m_texts.end(), [](const Text& text) { return !text.owner; }), m_texts.end());
    // The number of surviving texts becomes the baseline for the clean-up threshold in `addText`.
    m_keptTexts = m_texts.size();
    for (const Text& text : std::as_const(m_texts))
        text.show();
    // From this point on, `addText` also runs each new setter at once, so parts built later appear
    // already translated.
    m_translated = true;
    updateLanguageNote();
    syncUpdateSection();
    // The failure text is translated again only while a failure is being shown; otherwise the
    // label stays empty.
    if (m_writeFailureLabel && m_settingsWriteFailed)
        m_writeFailureLabel->setText(L10n::localized(UserDefaults::writeFailureText()));
}

void SettingsView::languageChanged()
{
    // The category card translates its own texts through its own `retranslate`.
    m_categorySection->retranslate();
    retranslate();
}

void SettingsView::addText(QObject* owner, std::function<void()> show)
{
    // The parts made anew (the folder section) leave the texts of the former ones behind:
    // they go once there are as many again as were kept.
    if (m_texts.size() > 2 * m_keptTexts + 32) {
        m_texts.erase(std::remove_if(m_texts.begin(), m_texts.end(), [](const Text& text) { return !text.owner; }),
                      m_texts.end());
        m_keptTexts = m_texts.size();
    }
    // Before the first translation pass the setter is only stored; after it, the setter also runs
    // now.
    if (m_translated)
        show();
    m_texts.push_back({owner, std::move(show)});
}

template <typename Widget>
Widget* SettingsView::withText(Widget* widget, const char* key)
{
    // The key is captured as a pointer. Every caller shown passes a string literal, which lives as
    // long as the program, so the pointer stays valid.
    addText(widget, [widget, key] { widget->setText(loc(key)); });
    return widget;
}

QWidget* SettingsView::settingsSection(const char* title, QWidget* content)
{
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The title is translated through the same text list as the controls.
    QLabel* titleLabel = withText(new QLabel, title);
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    titleLabel->setFont(SettingsStyle::roboto(13, QFont::DemiBold));
    QPalette p = titleLabel->palette();
    p.setColor(QPalette::WindowText, SettingsStyle::secondaryText());
    titleLabel->setPalette(p);
    layout->addWidget(titleLabel);
    auto* card = new SectionCard;
    auto* cardLayout = new QVBoxLayout(card);
    // The content sits 14 points inside the card's border.
    cardLayout->setContentsMargins(14, 14, 14, 14);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(content);
    layout->addWidget(card);
    return section;
}

namespace {

// A row of the column: the title, and a menu taking the rest of the width, named for the key it
// writes.
QComboBox* labelledComboBox(QVBoxLayout* column, QLabel* label, const QString& objectName)
{
    // The menu has a stretch factor of 1, so it takes the width the label leaves. The buddy makes
    // a mnemonic in the label's text, if it has one, move the focus to the menu.
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(label);
    auto* combo = new QComboBox;
    label->setBuddy(combo);
    combo->setObjectName(objectName);
    row->addWidget(combo, 1);
    column->addLayout(row);
    return combo;
}

} // namespace

QWidget* SettingsView::header()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(10);
    auto* symbol = new QLabel;
    symbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("gearshape"), 18, AppTheme::accent()));
    layout->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = withText(new QLabel, "Einstellungen");
    title->setObjectName(QStringLiteral("settingsTitle"));
    title->setFont(SettingsStyle::roboto(22, QFont::DemiBold));
    texts->addWidget(title);
    QLabel* subtitle = withText(SettingsStyle::noteLabel(QString()), "Schreiben, Reime, Sicherungen und Ordner");
    // Unlike other notes, the subtitle stays on one line.
    subtitle->setWordWrap(false);
    texts->addWidget(subtitle);
    layout->addLayout(texts);
    layout->addStretch(1);
    return row;
}

QWidget* SettingsView::privacyBox()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignTop);
    auto* symbol = new QLabel;
    symbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("lock.shield"), 16, AppTheme::accent()));
    // The fixed symbol width gives the title and the button beside it a constant indent.
    symbol->setFixedWidth(24);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel* title = withText(new QLabel, "Datenschutzhinweis");
    title->setFont(SettingsStyle::roboto(13, QFont::DemiBold));
    texts->addWidget(title);
    QToolButton* details = withText(new QToolButton, "Details anzeigen");
    details->setObjectName(QStringLiteral("privacyDetails"));
    details->setIcon(SymbolIcons::tintedIcon(QStringLiteral("info.circle"), AppTheme::accent()));
    details->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    details->setAutoRaise(true);
    details->setCursor(Qt::PointingHandCursor);
    QPalette p = details->palette();
    p.setColor(QPalette::ButtonText, AppTheme::accent());
    details->setPalette(p);
    connect(details, &QToolButton::clicked, this, &SettingsView::showPrivacyInfo);
    texts->addWidget(details, 0, Qt::AlignLeft);
    layout->addLayout(texts);
    layout->addStretch(1);
    return row;
}

void SettingsView::showPrivacyInfo()
{
    // The flag is set before the sheet opens and is cleared by its `finished` signal. The sheet
    // deletes itself when it closes.
    m_showingPrivacyInfo = true;
    auto* sheet = new PrivacyInfoView(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { m_showingPrivacyInfo = false; });
    m_privacySheet = sheet;
    // `open` shows the sheet modal to this window and returns at once.
    sheet->open();
}

QWidget* SettingsView::backupSection()
{
    auto* content = new QWidget;
    QVBoxLayout* layout = SettingsStyle::contentColumn(content);
    QCheckBox* toggle = withText(new QCheckBox, "Automatisches Tagesbackup");
    toggle->setObjectName(QStringLiteral("automaticDailyBackupEnabled"));
    toggle->setChecked(m_automaticDailyBackupEnabled);
    // `clicked` is emitted only for user actions, not for `setChecked`, so the initial state
    // written two lines above is not written back.
    connect(toggle, &QCheckBox::clicked, this, [this](bool on) {
        // The member follows the click even if storing the preference fails. The failure label
        // reports that case.
        m_automaticDailyBackupEnabled = on;
        keepChange([on] { AppPreferences::setAutomaticDailyBackupEnabled(on); });
    });
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    layout->addWidget(withText(SettingsStyle::noteLabel(QString()),
                               "quillStead erstellt beim ersten App-Start pro Tag ein internes Sicherheitsbackup."));
    return content;
}

QWidget* SettingsView::updateSection()
{
    auto* content = new QWidget;
    QVBoxLayout* layout = SettingsStyle::contentColumn(content);
    m_updateToggle = withText(new QCheckBox, "Automatisch nach Updates suchen");
    m_updateToggle->setObjectName(QStringLiteral("automaticallyChecksForUpdates"));
    connect(m_updateToggle, &QCheckBox::clicked, this, [this](bool on) {
        // This setting is stored by the updater itself rather than through AppPreferences.
        keepChange([this, on] { m_updateManager.setAutomaticallyChecksForUpdates(on); });
        // The toggle shows what the updater holds, not what was asked for.
        syncUpdateSection();
    });
    layout->addWidget(m_updateToggle, 0, Qt::AlignLeft);
    m_checkButton =
        withText(new QPushButton(SymbolIcons::icon(QStringLiteral("arrow.triangle.2.circlepath")), QString()), "Jetzt prüfen");
    m_checkButton->setObjectName(QStringLiteral("checkForUpdates"));
    m_checkButton->setAutoDefault(false);
    // Whatever the updater reports afterwards reaches this card through its `changed` connection.
    connect(m_checkButton, &QPushButton::clicked, this, [this] { m_updateManager.checkForUpdates(); });
    layout->addWidget(m_checkButton, 0, Qt::AlignLeft);
    m_updateStatus = SettingsStyle::noteLabel(QString());
    m_updateStatus->setObjectName(QStringLiteral("updateStatus"));
    layout->addWidget(m_updateStatus);
    return content;
}

void SettingsView::syncUpdateSection()
{
    if (m_updateToggle) {
        // Signals from the toggle are blocked while it is set to the updater's value.
        const QSignalBlocker blocker(m_updateToggle);
        m_updateToggle->setChecked(m_updateManager.automaticallyChecksForUpdates());
    }
    if (m_checkButton)
        m_checkButton->setEnabled(m_updateManager.canCheckForUpdates());
    if (m_updateStatus)
        m_updateStatus->setText(updateStatusText());
}

QString SettingsView::formattedCheckDate(const QDateTime& date, const QLocale& locale)
{
    // The time is converted to local time before any pattern is applied.
    const QDateTime local = date.toLocalTime();
    if (locale.language() == QLocale::German)
        return locale.toString(local, QStringLiteral("dd.MM.yyyy, HH:mm"));
    if (locale.language() == QLocale::English)
        return locale.toString(local, QStringLiteral("MMM d, yyyy, h:mm AP"));
    // Other languages use the locale's short date with a two-digit year widened. For example,
    // "d/M/yy" becomes "d/M/yyyy", followed by a comma and the locale's short time format.
    QString datePattern = locale.dateFormat(QLocale::ShortFormat);
    if (!datePattern.contains(QStringLiteral("yyyy")))
        datePattern.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return locale.toString(local, datePattern + QStringLiteral(", ") + locale.timeFormat(QLocale::ShortFormat));
}

QString SettingsView::updateStatusText() const
{
    const std::optional<QDateTime>& last = m_updateManager.lastUpdateCheckDate();
    // Before any check has been recorded, the card shows how often checks happen instead of a
    // time.
    if (!last)
        return loc("quillStead sucht höchstens einmal täglich automatisch nach neuen Versionen.");
    // The time is formatted with the system locale, not with the `L10n` locale set on this view.
    return L10n::localizedFormat(QStringLiteral("Letzte Prüfung: %@"), formattedCheckDate(*last, QLocale::system()));
}

QWidget* SettingsView::languageSection()
{
    auto* content = new QWidget;
    QVBoxLayout* layout = SettingsStyle::contentColumn(content);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(withText(new QLabel, "App-Sprache"));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* group = new QButtonGroup(content);
    // Exactly one segment can be checked at a time.
    group->setExclusive(true);
    const QList<AppPreferences::AppLanguage> languages = AppPreferences::allLanguages();
    for (int i = 0; i < languages.size(); ++i) {
        const AppPreferences::AppLanguage language = languages[i];
        // "Deutsch" and "English" are written in their own language.
        auto* segment = language == AppPreferences::AppLanguage::System ? withText(new QPushButton, "Systemsprache")
            : language == AppPreferences::AppLanguage::German           ? new QPushButton(QStringLiteral("Deutsch"))
                                                                        : new QPushButton(QStringLiteral("English"));
        segment->setObjectName(QStringLiteral("language-") + AppPreferences::rawValue(language));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setChecked(language == m_appLanguage);
        // The button id is the index into `languages`, which the click handler uses to look up the
        // chosen language.
        group->addButton(segment, i);
        segments->addWidget(segment);
    }
    connect(group, &QButtonGroup::idClicked, this, [this, group, languages](int id) {
        // `value` returns a default-constructed language for an id outside the list.
        const AppPreferences::AppLanguage chosen = languages.value(id);
        // Clicking the segment that is already chosen writes nothing and announces nothing.
        if (chosen == m_appLanguage)
            return;
        m_appLanguage = chosen;
        // Arrow keys choose before they move the focus: the keyboard goes with the choice.
        if (QAbstractButton* button = group->button(id); button && group->buttons().contains(QApplication::focusWidget()))
            button->setFocus(Qt::OtherFocusReason);
        keepChange([chosen] { AppPreferences::setAppLanguage(chosen); });
        // Once set, the flag is never cleared here, so the restart note stays for the life of this
        // view.
        m_languageNeedsRestart = true;
        updateLanguageNote();
        // The member, the stored preference and the note are all updated before the announcement.
        L10n::announceLanguageChange();
    });
    row->addLayout(segments);
    row->addStretch(1);
    layout->addLayout(row);
    m_languageNote = SettingsStyle::noteLabel(QString());
    m_languageNote->setObjectName(QStringLiteral("languageNote"));
    layout->addWidget(m_languageNote);
    return content;
}

void SettingsView::updateLanguageNote()
{
    if (!m_languageNote)
        return;
    m_languageNote->setText(
        m_languageNeedsRestart
            ? loc("Die Änderung wird nach einem Neustart von quillStead vollständig aktiv.")
            : loc("quillStead kann die Systemsprache verwenden oder fest auf Deutsch bzw. Englisch gestellt werden."));
}

QWidget* SettingsView::writingSection()
{
    auto* content = new QWidget;
    QVBoxLayout* layout = SettingsStyle::contentColumn(content);
    QComboBox* fonts = labelledComboBox(layout, withText(new QLabel, "Standardschrift"), QStringLiteral("editorFontName"));
    fonts->setMaxVisibleItems(20);
    fonts->addItems(m_fontNames);
    // If the stored font is not in the list, `indexOf` gives −1, which leaves the menu with no
    // selection.
    fonts->setCurrentIndex(int(m_fontNames.indexOf(m_editorFontName)));
    // `activated` is emitted only for the user's choices, not for `setCurrentIndex`.
    connect(fonts, &QComboBox::activated, this, [this, fonts](int index) {
        const QString name = fonts->itemText(index);
        if (name == m_editorFontName)
            return;
        m_editorFontName = name;
        keepChange([name] { AppPreferences::setEditorFontName(name); });
    });
    layout->addWidget(withText(SettingsStyle::noteLabel(QString()),
                               "Neue Texte, DOCX-Importe und Exporte verwenden diese Schrift. "
                               "Bestehende Formatierungen bleiben erhalten, bis du sie änderst."));
    layout->addWidget(divider());

    // `layout` is captured by reference and used only while this function runs. `state` points to
    // the member and `store` to the preference setter.
    const auto textField = [&](const QString& key, const char* title, QString* state, void (*store)(const QString&)) {
        auto* field = new QLineEdit(*state);
        field->setObjectName(key);
        // The accessible name copies the translated placeholder, because the field has no visible
        // label.
        addText(field, [field, title] {
            field->setPlaceholderText(loc(title));
            field->setAccessibleName(field->placeholderText());
        });
        // `textEdited` is emitted only for typing, not for programmatic changes. Every keystroke
        // writes the preference.
        connect(field, &QLineEdit::textEdited, this, [this, state, store](const QString& text) {
            *state = text;
            // `text` is captured by reference. This is sound here because `keepChange` runs the
            // closure before returning.
            keepChange([store, &text] { store(text); });
        });
        layout->addWidget(field);
    };
    textField(QStringLiteral("poemFooterAuthor"), "Copyright-Name", &m_poemFooterAuthor, &AppPreferences::setPoemFooterAuthor);
    textField(QStringLiteral("poemFooterPlace"), "Ort im Abschluss", &m_poemFooterPlace, &AppPreferences::setPoemFooterPlace);
    layout->addWidget(withText(SettingsStyle::noteLabel(QString()),
                               "Der Standardabschluss fügt Copyright, Ort und das aktuelle Tagesdatum ans Gedichtende an."));
    return content;
}

QWidget* SettingsView::rhymeSection()
{
    auto* content = new QWidget;
    QVBoxLayout* layout = SettingsStyle::contentColumn(content);
    QComboBox* services =
        labelledComboBox(layout, withText(new QLabel, "Standarddienst"), QStringLiteral("defaultRhymeProvider"));
    // The items show the raw values untranslated, and their indices match `providers`.
    const QList<RhymeProvider> providers = RhymeProviders::allCases();
    for (RhymeProvider provider : providers)
        services->addItem(RhymeProviders::rawValue(provider));
    services->setCurrentIndex(int(providers.indexOf(m_defaultRhymeProvider)));
    connect(services, &QComboBox::activated, this, [this, providers](int index) {
        const RhymeProvider chosen = providers.value(index);
        if (chosen == m_defaultRhymeProvider)
            return;
        m_defaultRhymeProvider = chosen;
        keepChange([chosen] { AppPreferences::setDefaultRhymeProvider(chosen); });
    });
    layout->addWidget(withText(SettingsStyle::noteLabel(QString()),
                               "Der normale Klick auf „Reime…“ nutzt diesen Dienst. Die anderen bleiben im Menü erreichbar."));
    return content;
}

namespace {

// The forward declaration lets the two overloads call each other.
void collectTabStops(const QLayout* layout, QList<QWidget*>& stops);

// The widgets Tab stops at, in the order of the layouts that place them: top to bottom, and
// left to right within a row.
void collectTabStops(QLayoutItem* item, QList<QWidget*>& stops)
{
    // A widget that takes Tab focus counts as a stop, and its children are not searched. Any other
    // widget is searched through its own layout.
    if (QWidget* widget = item->widget()) {
        if (widget->focusPolicy() & Qt::TabFocus)
            stops.append(widget);
        else if (const QLayout* inner = widget->layout())
            collectTabStops(inner, stops);
    } else if (const QLayout* inner = item->layout()) {
        collectTabStops(inner, stops);
    }
}

void collectTabStops(const QLayout* layout, QList<QWidget*>& stops)
{
    for (int i = 0; i < layout->count(); ++i)
        collectTabStops(layout->itemAt(i), stops);
}

} // namespace

void SettingsView::orderTabsAsShown()
{
    // Before the column has been built there is nothing to order.
    QWidget* content = m_scroll ? m_scroll->widget() : nullptr;
    if (!content || !content->layout())
        return;
    QList<QWidget*> stops;
    collectTabStops(content->layout(), stops);
    // Stops are chained in pairs: for stops a, b, c, the order is a→b and then b→c.
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void SettingsView::moveStopsBelowCategories(QWidget* lastStop)
{
    bool below = false;
    // Items up to and including the one that holds the category card are skipped. The stops of
    // every later item are chained after `lastStop`, in layout order.
    for (int i = 0; i < m_column->count(); ++i) {
        QLayoutItem* item = m_column->itemAt(i);
        if (!below) {
            below = item->widget() && item->widget()->isAncestorOf(m_categorySection);
            continue;
        }
        QList<QWidget*> stops;
        collectTabStops(item, stops);
        for (QWidget* stop : std::as_const(stops)) {
            QWidget::setTabOrder(lastStop, stop);
            lastStop = stop;
        }
    }
}

void SettingsView::keepChange(const std::function<void()>& change)
{
    // The check is created before the write so that it observes any failure that happens during
    // `change`.
    const UserDefaults::WriteCheck check;
    change();
    showWriteOutcome(!check.failed());
}

void SettingsView::showWriteOutcome(bool kept)
{
    // One flag serves all writes: a later successful write hides the failure shown for an earlier
    // one.
    m_settingsWriteFailed = !kept;
    if (!m_writeFailureLabel)
        return;
    m_writeFailureLabel->setText(m_settingsWriteFailed ? L10n::localized(UserDefaults::writeFailureText()) : QString());
    m_writeFailureLabel->setVisible(m_settingsWriteFailed);
}

// ---- Folders ----

QWidget* SettingsView::folderSection()
{
    auto* content = new QWidget;
    QVBoxLayout* layout = SettingsStyle::contentColumn(content);
    // The titles are string literals, as `withText` needs. The list order is the row order.
    static const QList<std::pair<const char*, AppPreferences::FolderKind>> rows = {
        {"Backups", AppPreferences::FolderKind::backup},
        {"CSV-Import", AppPreferences::FolderKind::csv},
        {"Dokumentimport", AppPreferences::FolderKind::documentImport},
        {"Export", AppPreferences::FolderKind::exportFolder},
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Dividers go only between rows, never above the first one.
        if (i > 0)
            layout->addWidget(divider());
        layout->addWidget(folderRow(rows[i].first, rows[i].second));
    }
    QWidget* section = settingsSection("Ordner", content);
    section->setObjectName(QStringLiteral("folderSection"));
    // The property carries the refresh ID of the moment, which changes with each folder change.
    section->setProperty("folderRefreshID", m_folderRefreshID);
    return section;
}

QWidget* SettingsView::folderRow(const char* title, AppPreferences::FolderKind kind)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("folderRow-") + AppPreferences::key(kind));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(withText(new QLabel, title));
    // A folder's name is shown as it is, shortened in the middle when it does not fit.
    auto* path = new ElidedLabel;
    // The folder is resolved once, when the row is built. Retranslating changes only the "no
    // folder" text; a new folder appears only after the section is rebuilt.
    addText(path, [path, folder = AppPreferences::resolvedFolder(kind)] {
        path->setFullText(folder.value_or(loc("Kein Ordner festgelegt")));
    });
    path->setObjectName(QStringLiteral("folderPath"));
    SettingsStyle::makeNote(path);
    path->setWordWrap(false);
    path->setFont(SettingsStyle::roboto(11));
    texts->addWidget(path);
    layout->addLayout(texts, 1);
    QPushButton* choose = withText(new QPushButton, "Wählen…");
    choose->setObjectName(QStringLiteral("chooseFolder"));
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, [this, kind] { chooseFolder(kind); });
    layout->addWidget(choose, 0, Qt::AlignTop);
    QPushButton* reset = withText(new QPushButton, "Zurücksetzen");
    reset->setObjectName(QStringLiteral("resetFolder"));
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, [this, kind] { resetFolder(kind); });
    layout->addWidget(reset, 0, Qt::AlignTop);
    return row;
}

void SettingsView::chooseFolder(AppPreferences::FolderKind kind)
{
    PanelService::OpenPanel panel;
    panel.title = loc("Ordner auswählen");
    panel.chooseDirectories = true;
    panel.directory = FolderPanels::startFolder({kind});
    // The callback checks `self`, so if the view is gone by then, the folder is still saved but
    // nothing is done to the view.
    QPointer<SettingsView> self(this);
    PanelService::shared().runOpenPanel(window(), panel, [self, kind](std::optional<QString> path) {
        // A cancelled panel (no value) or an empty path leaves the folder and the view unchanged.
        if (!path || path->isEmpty())
            return;
        // The check is created before the save so that it observes the save's outcome.
        const UserDefaults::WriteCheck check;
        AppPreferences::saveFolder(*path, kind);
        if (!self)
            return;
        self->showWriteOutcome(!check.failed());
        self->m_folderRefreshID = QUuid::createUuid();
        self->rebuildFolderSection();
    });
}

void SettingsView::resetFolder(AppPreferences::FolderKind kind)
{
    // The reset goes through `keepChange`, so its outcome is reported like any other write.
    keepChange([kind] { AppPreferences::resetFolder(kind); });
    m_folderRefreshID = QUuid::createUuid();
    rebuildFolderSection();
}

void SettingsView::rebuildFolderSection()
{
    if (!m_column || !m_folderSection)
        return;
    const int index = m_column->indexOf(m_folderSection);
    QWidget* old = m_folderSection;
    // The focus is taken from the old section before the old section is removed. It is given back
    // in the new section once that section is laid out.
    const FocusKeeper focus(old);
    m_folderSection = folderSection();
    // The new section is inserted at the old one's index before the old one is removed, so the
    // card keeps its place in the column.
    m_column->insertWidget(index, m_folderSection);
    m_column->removeWidget(old);
    old->hide();
    // Deletion is deferred because this can run inside the click handler of a button in the old
    // section.
    old->deleteLater();
    // Shown and laid out now, not with the next round of events: its buttons take clicks at once.
    m_folderSection->show();
    m_column->activate();
    // The new section's widgets replace the old stops, so the whole chain is rebuilt.
    orderTabsAsShown();
    focus.restoreIn(m_folderSection);
}
