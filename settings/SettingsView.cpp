#include "settings/SettingsView.h"

#include "app/AppTheme.h"
#include "app/CategoryRenamer.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "platform/Error.h"
#include "platform/LocalizedCompare.h"
#include "platform/PanelService.h"
#include "platform/ScreenFit.h"
#include "platform/SymbolIcons.h"
#include "platform/UserDefaults.h"
#include "settings/PrivacyInfoView.h"
#include "settings/SettingsStyle.h"
#include "settings/UpdateManager.h"
#include "widgets/FocusKeeper.h"
#include "widgets/FolderPanels.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kContentWidth = 560;
// How long one turn of the event loop makes category rows before the window answers again.
constexpr qint64 kCategoryRowsTurnMs = 30;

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
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, SettingsStyle::cardBackground());
        painter.setPen(QPen(AppTheme::border(), 1));
        painter.drawPath(path);
    }
};

// One line of text shortened in the middle when it does not fit: a folder, or without one the
// placeholder.
class MiddleElidedLabel : public QLabel {
public:
    explicit MiddleElidedLabel(const std::optional<QString>& folder, QWidget* parent = nullptr)
        : QLabel(parent)
        , m_folder(folder)
    {
        // A folder's name is shown as it is, never read as markup.
        setTextFormat(Qt::PlainText);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        showFullText();
    }
    const QString& fullText() const { return m_fullText; }
    void setPlaceholder(const QString& placeholder)
    {
        m_placeholder = placeholder;
        showFullText();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, width()));
    }

private:
    void showFullText()
    {
        m_fullText = m_folder.value_or(m_placeholder);
        setToolTip(m_fullText);
        setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, width()));
    }

    std::optional<QString> m_folder;
    QString m_placeholder;
    QString m_fullText;
};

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
    , m_categories(AppPreferences::poemCategories())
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
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(m_scroll);
    // Below the scrolled content, so that it is seen wherever the change was made.
    m_writeFailureLabel = SettingsStyle::noteLabel(QString());
    m_writeFailureLabel->setObjectName(QStringLiteral("settingsWriteFailure"));
    m_writeFailureLabel->setContentsMargins(20, 6, 20, 8);
    m_writeFailureLabel->setWordWrap(true);
    m_writeFailureLabel->hide();
    outer->addWidget(m_writeFailureLabel);
    buildContent();
    retranslate();
    const int width = kContentWidth + m_scroll->verticalScrollBar()->sizeHint().width();
    resize(width, 760);
    // The column scrolls: on a low screen the window is as high as the screen.
    ScreenFit::keep(this, QSize(width, 240));

    connect(&m_updateManager, &UpdateManager::changed, this, &SettingsView::syncUpdateSection);
    // Window texts and the locale follow a language change at once; the controls, what they
    // hold, the scroll place and the keyboard stay.
    connect(&L10n::languageNotifier(), &L10n::LanguageNotifier::languageChanged, this, &SettingsView::retranslate);
}

SettingsView::~SettingsView() = default;

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        refreshCategories();
}

void SettingsView::buildContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsColumn"));
    SettingsStyle::fillBackground(content, SettingsStyle::windowBackground());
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
    m_column->addWidget(settingsSection("Kategorien", categorySection()));
    m_column->addWidget(settingsSection("Reime", rhymeSection()));
    m_folderSection = folderSection();
    m_column->addWidget(m_folderSection);
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    orderTabsAsShown();
}

void SettingsView::retranslate()
{
    setLocale(L10n::locale());
    setWindowTitle(loc("Einstellungen"));
    // Each text once; the texts of parts gone since are forgotten.
    m_texts.erase(std::remove_if(m_texts.begin(), m_texts.end(), [](const Text& text) { return !text.owner; }), m_texts.end());
    m_keptTexts = m_texts.size();
    for (const Text& text : std::as_const(m_texts))
        text.show();
    m_translated = true;
    for (const CategoryRowControls& row : std::as_const(m_categoryRowControls))
        retranslateCategoryRow(row);
    updateLanguageNote();
    syncUpdateSection();
    if (m_writeFailureLabel && m_settingsWriteFailed)
        m_writeFailureLabel->setText(L10n::localized(UserDefaults::writeFailureText()));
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
    if (m_translated)
        show();
    m_texts.push_back({owner, std::move(show)});
}

template <typename Widget>
Widget* SettingsView::withText(Widget* widget, const char* key)
{
    addText(widget, [widget, key] { widget->setText(loc(key)); });
    return widget;
}

QWidget* SettingsView::settingsSection(const char* title, QWidget* content)
{
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel* titleLabel = withText(new QLabel, title);
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    titleLabel->setFont(SettingsStyle::roboto(13, QFont::DemiBold));
    QPalette p = titleLabel->palette();
    p.setColor(QPalette::WindowText, SettingsStyle::secondaryText());
    titleLabel->setPalette(p);
    layout->addWidget(titleLabel);
    auto* card = new SectionCard;
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(14, 14, 14, 14);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(content);
    layout->addWidget(card);
    return section;
}

namespace {

QVBoxLayout* contentColumn(QWidget* content)
{
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

// A row of the column: the title, and a menu taking the rest of the width, named for the key it
// writes.
QComboBox* labelledComboBox(QVBoxLayout* column, QLabel* label, const QString& objectName)
{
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
    m_showingPrivacyInfo = true;
    auto* sheet = new PrivacyInfoView(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { m_showingPrivacyInfo = false; });
    m_privacySheet = sheet;
    sheet->open();
}

QWidget* SettingsView::backupSection()
{
    auto* content = new QWidget;
    QVBoxLayout* layout = contentColumn(content);
    QCheckBox* toggle = withText(new QCheckBox, "Automatisches Tagesbackup");
    toggle->setObjectName(QStringLiteral("automaticDailyBackupEnabled"));
    toggle->setChecked(m_automaticDailyBackupEnabled);
    connect(toggle, &QCheckBox::clicked, this, [this](bool on) {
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
    QVBoxLayout* layout = contentColumn(content);
    m_updateToggle = withText(new QCheckBox, "Automatisch nach Updates suchen");
    m_updateToggle->setObjectName(QStringLiteral("automaticallyChecksForUpdates"));
    connect(m_updateToggle, &QCheckBox::clicked, this, [this](bool on) {
        keepChange([this, on] { m_updateManager.setAutomaticallyChecksForUpdates(on); });
        // The toggle shows what the updater holds, not what was asked for.
        syncUpdateSection();
    });
    layout->addWidget(m_updateToggle, 0, Qt::AlignLeft);
    m_checkButton =
        withText(new QPushButton(SymbolIcons::icon(QStringLiteral("arrow.triangle.2.circlepath")), QString()), "Jetzt prüfen");
    m_checkButton->setObjectName(QStringLiteral("checkForUpdates"));
    m_checkButton->setAutoDefault(false);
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
    const QDateTime local = date.toLocalTime();
    if (locale.language() == QLocale::German)
        return locale.toString(local, QStringLiteral("dd.MM.yyyy, HH:mm"));
    if (locale.language() == QLocale::English)
        return locale.toString(local, QStringLiteral("MMM d, yyyy, h:mm AP"));
    QString datePattern = locale.dateFormat(QLocale::ShortFormat);
    if (!datePattern.contains(QStringLiteral("yyyy")))
        datePattern.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return locale.toString(local, datePattern + QStringLiteral(", ") + locale.timeFormat(QLocale::ShortFormat));
}

QString SettingsView::updateStatusText() const
{
    const std::optional<QDateTime>& last = m_updateManager.lastUpdateCheckDate();
    if (!last)
        return loc("quillStead sucht höchstens einmal täglich automatisch nach neuen Versionen.");
    return L10n::localizedFormat(QStringLiteral("Letzte Prüfung: %@"), formattedCheckDate(*last, QLocale::system()));
}

QWidget* SettingsView::languageSection()
{
    auto* content = new QWidget;
    QVBoxLayout* layout = contentColumn(content);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(withText(new QLabel, "App-Sprache"));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* group = new QButtonGroup(content);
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
        group->addButton(segment, i);
        segments->addWidget(segment);
    }
    connect(group, &QButtonGroup::idClicked, this, [this, group, languages](int id) {
        const AppPreferences::AppLanguage chosen = languages.value(id);
        if (chosen == m_appLanguage)
            return;
        m_appLanguage = chosen;
        // Arrow keys choose before they move the focus: the keyboard goes with the choice.
        if (QAbstractButton* button = group->button(id); button && group->buttons().contains(QApplication::focusWidget()))
            button->setFocus(Qt::OtherFocusReason);
        keepChange([chosen] { AppPreferences::setAppLanguage(chosen); });
        m_languageNeedsRestart = true;
        updateLanguageNote();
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
    QVBoxLayout* layout = contentColumn(content);
    QComboBox* fonts = labelledComboBox(layout, withText(new QLabel, "Standardschrift"), QStringLiteral("editorFontName"));
    fonts->setMaxVisibleItems(20);
    fonts->addItems(m_fontNames);
    fonts->setCurrentIndex(int(m_fontNames.indexOf(m_editorFontName)));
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

    const auto textField = [&](const QString& key, const char* title, QString* state, void (*store)(const QString&)) {
        auto* field = new QLineEdit(*state);
        field->setObjectName(key);
        addText(field, [field, title] {
            field->setPlaceholderText(loc(title));
            field->setAccessibleName(field->placeholderText());
        });
        connect(field, &QLineEdit::textEdited, this, [this, state, store](const QString& text) {
            *state = text;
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
    QVBoxLayout* layout = contentColumn(content);
    QComboBox* services =
        labelledComboBox(layout, withText(new QLabel, "Standarddienst"), QStringLiteral("defaultRhymeProvider"));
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

// ---- Categories ----

QWidget* SettingsView::categorySection()
{
    auto* content = new QWidget;
    QVBoxLayout* layout = contentColumn(content);
    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(10);
    m_newCategoryField = new QLineEdit(m_newCategoryName);
    m_newCategoryField->setObjectName(QStringLiteral("newCategoryName"));
    addText(m_newCategoryField, [field = m_newCategoryField.data()] {
        field->setPlaceholderText(loc("Neue Kategorie"));
        field->setAccessibleName(field->placeholderText());
    });
    addRow->addWidget(m_newCategoryField, 1);
    m_addCategoryButton = withText(new QPushButton, "Hinzufügen");
    m_addCategoryButton->setObjectName(QStringLiteral("addCategory"));
    m_addCategoryButton->setAutoDefault(false);
    m_addCategoryButton->setEnabled(!LocalizedCompare::trimmedWhitespaceAndNewlines(m_newCategoryName).isEmpty());
    connect(m_newCategoryField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_newCategoryName = text;
        m_addCategoryButton->setEnabled(!LocalizedCompare::trimmedWhitespaceAndNewlines(text).isEmpty());
    });
    connect(m_addCategoryButton, &QPushButton::clicked, this, &SettingsView::addCategory);
    addRow->addWidget(m_addCategoryButton);
    layout->addLayout(addRow);
    layout->addWidget(withText(SettingsStyle::noteLabel(QString()),
                               "Diese Kategorien stehen beim Bearbeiten eines Gedichts zur Auswahl. "
                               "Kategorien aus importierten Gedichten werden automatisch ergänzt."));
    m_categoryFailureLabel = SettingsStyle::noteLabel(m_categoryFailure);
    m_categoryFailureLabel->setObjectName(QStringLiteral("categoryFailure"));
    m_categoryFailureLabel->setWordWrap(false);
    m_categoryFailureLabel->setVisible(!m_categoryFailure.isEmpty());
    layout->addWidget(m_categoryFailureLabel);
    m_categorySectionLayout = layout;
    m_categoryRows = nullptr;
    rebuildCategoryRows();
    return content;
}

namespace {
void collectTabStops(const QLayout* layout, QList<QWidget*>& stops);
void collectTabStops(QLayoutItem* item, QList<QWidget*>& stops);
}

// The rows are made in a box of their own, which then takes the old box's place: the window
// lays the first block of rows out once, and each further block once (categoryRowBlock()).
void SettingsView::rebuildCategoryRows()
{
    if (!m_categorySectionLayout)
        return;
    QWidget* old = m_categoryRows;
    const FocusKeeper focus(old);
    const bool focusInRows = old && old->isAncestorOf(QApplication::focusWidget());
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("categoryRows"));
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // A block that joins the list makes the box as tall as all blocks at once: in the height
    // it had, the layout would squeeze every block before and lay out all their rows again.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    m_categoryRowControls.clear();
    if (m_categories.isEmpty()) {
        QLabel* empty = withText(new QLabel, "Noch keine Kategorien festgelegt.");
        empty->setObjectName(QStringLiteral("noCategories"));
        SettingsStyle::makeNote(empty);
        empty->setFont(SettingsStyle::roboto(12, QFont::Medium));
        layout->addWidget(empty);
    } else {
        m_categoryRowControls.reserve(m_categories.size());
        layout->addWidget(categoryRowBlock(0));
    }
    const quint64 generation = ++m_categoryRowsGeneration;
    if (old) {
        delete m_categorySectionLayout->replaceWidget(old, rows);
        old->hide();
        old->deleteLater();
    } else {
        m_categorySectionLayout->addWidget(rows);
    }
    rows->show(); // with the window, or at once when the window is on screen
    m_categoryRows = rows;
    orderTabsAsShown();
    // The keyboard stays in the list; when the list went empty, it goes to the field for a new
    // category rather than on to the next section.
    if (old && !focus.restoreIn(rows) && focusInRows && m_newCategoryField)
        m_newCategoryField->setFocus(Qt::OtherFocusReason);
    if (m_categoryRowControls.size() < m_categories.size())
        QTimer::singleShot(0, this, [this, generation] { appendCategoryRows(generation); });
}

// A long list comes in blocks of rows, a few blocks per turn of the event loop: the window
// opens with the first block and stays answering while the rest follow. Each block is laid out
// once.
QWidget* SettingsView::categoryRowBlock(qsizetype from)
{
    constexpr qsizetype kRowsPerBlock = 100;
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The two symbols are drawn once for all rows of the block.
    const QPixmap tag = SymbolIcons::pixmap(QStringLiteral("tag"), 14, AppTheme::accent());
    const QIcon trash = SymbolIcons::tintedIcon(QStringLiteral("trash"), QColor(0xC0, 0x39, 0x2B));
    const qsizetype to = std::min(m_categories.size(), from + kRowsPerBlock);
    for (qsizetype i = from; i < to; ++i)
        layout->addWidget(categoryRow(block, m_categories[i], tag, trash));
    return block;
}

void SettingsView::appendCategoryRows(quint64 generation)
{
    // A list made anew since takes no old blocks.
    if (generation != m_categoryRowsGeneration || !m_categoryRows || !m_categoryRows->layout() || m_categoryRowControls.isEmpty())
        return;
    // Blocks for a few hundredths of a second per turn: the window answers between turns,
    // and the turns' own work (layout, paint) is done once for several blocks.
    QElapsedTimer turn;
    turn.start();
    do {
        QWidget* block = categoryRowBlock(m_categoryRowControls.size());
        m_categoryRows->layout()->addWidget(block);
        block->show();
    } while (m_categoryRowControls.size() < m_categories.size() && turn.elapsed() < kCategoryRowsTurnMs);
    // The new rows' controls joined the window's tab chain at its end, in the order they stand
    // in; the few stops below the list are moved behind them, so that Tab goes from the rows
    // before into the new ones and on from them to the sections below. Moving each new control
    // instead would cost a walk over the window's chain per control.
    QWidget* lastStop = m_categoryRowControls.last().remove;
    for (QWidget* stop : stopsBelowCategoryRows()) {
        QWidget::setTabOrder(lastStop, stop);
        lastStop = stop;
    }
    if (m_categoryRowControls.size() < m_categories.size())
        QTimer::singleShot(0, this, [this, generation] { appendCategoryRows(generation); });
}

QList<QWidget*> SettingsView::stopsBelowCategoryRows() const
{
    QList<QWidget*> stops;
    bool below = false;
    for (int i = 0; i < m_column->count(); ++i) {
        QLayoutItem* item = m_column->itemAt(i);
        if (below)
            collectTabStops(item, stops);
        else
            below = item->widget() && item->widget()->isAncestorOf(m_categoryRows);
    }
    return stops;
}

namespace {

// The widgets Tab stops at, in the order of the layouts that place them: top to bottom, and
// left to right within a row.
void collectTabStops(QLayoutItem* item, QList<QWidget*>& stops)
{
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
    QWidget* content = m_scroll ? m_scroll->widget() : nullptr;
    if (!content || !content->layout())
        return;
    // While a new column is being made, its parts are not in the window yet.
    if (m_categoryRows && !content->isAncestorOf(m_categoryRows))
        return;
    QList<QWidget*> stops;
    collectTabStops(content->layout(), stops);
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

QWidget* SettingsView::categoryRow(QWidget* block, const QString& name, const QPixmap& tagSymbol, const QIcon& trashSymbol)
{
    // Each widget is made in its parent: made on its own and then placed, it would be set up as
    // a window of its own first, which costs a long list more than the rest of the row.
    auto* row = new QWidget(block);
    row->setObjectName(QStringLiteral("categoryRow"));
    row->setProperty("category", name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* tag = new QLabel(row);
    tag->setPixmap(tagSymbol);
    tag->setFixedWidth(16);
    layout->addWidget(tag);
    auto* field = new QLineEdit(m_categoryEdits.value(name, name), row);
    field->setObjectName(QStringLiteral("categoryEdit"));
    layout->addWidget(field, 1);
    auto* rename = new QPushButton(row);
    rename->setObjectName(QStringLiteral("renameCategory"));
    rename->setAutoDefault(false);
    const auto updateRename = [rename, name](const QString& text) {
        rename->setEnabled(LocalizedCompare::trimmedWhitespaceAndNewlines(text) != name);
    };
    updateRename(field->text());
    connect(field, &QLineEdit::textEdited, this, [this, name, updateRename](const QString& text) {
        m_categoryEdits.insert(name, text);
        updateRename(text);
    });
    connect(rename, &QPushButton::clicked, this, [this, name] { renameCategory(name); });
    layout->addWidget(rename);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("removeCategory"));
    remove->setIcon(trashSymbol);
    connect(remove, &QToolButton::clicked, this, [this, name] { removeCategory(name); });
    layout->addWidget(remove);
    m_categoryRowControls.append({name, field, rename, remove});
    if (m_translated)
        retranslateCategoryRow(m_categoryRowControls.last());
    return row;
}

void SettingsView::retranslateCategoryRow(const CategoryRowControls& row)
{
    row.field->setPlaceholderText(loc("Kategorie"));
    row.field->setAccessibleName(row.field->placeholderText());
    row.rename->setText(loc("Umbenennen"));
    row.remove->setToolTip(loc("Kategorie entfernen"));
    row.remove->setAccessibleName(row.remove->toolTip());
}

void SettingsView::refreshCategories()
{
    const QStringList categories = AppPreferences::poemCategories();
    m_categoryEdits.clear();
    for (const QString& name : categories)
        m_categoryEdits.insert(name, name);
    if (categories == m_categories && m_categoryRows) {
        // The same rows: only what was typed into them and not applied goes.
        for (const CategoryRowControls& row : std::as_const(m_categoryRowControls)) {
            if (row.field->text() != row.name) {
                row.field->setText(row.name);
                row.rename->setEnabled(false);
            }
        }
        return;
    }
    m_categories = categories;
    rebuildCategoryRows();
}

void SettingsView::addCategory()
{
    const QString name = LocalizedCompare::trimmedWhitespaceAndNewlines(m_newCategoryName);
    if (name.isEmpty())
        return;
    QStringList list = AppPreferences::poemCategories();
    for (const QString& existing : std::as_const(list)) {
        if (LocalizedCompare::equalIgnoringCaseAndDiacritics(existing, name))
            return;
    }
    list.append(name);
    keepChange([&list] { AppPreferences::setPoemCategories(list); });
    m_newCategoryName.clear();
    if (m_newCategoryField) {
        m_newCategoryField->clear();
        // Added by the keyboard: it goes back to the field, ready for the next name, rather
        // than on with the button that is turned off now.
        if (m_addCategoryButton && m_addCategoryButton->hasFocus())
            m_newCategoryField->setFocus(Qt::OtherFocusReason);
    }
    if (m_addCategoryButton)
        m_addCategoryButton->setEnabled(false);
    setCategoryFailure(QString());
    refreshCategories();
}

void SettingsView::renameCategory(const QString& name)
{
    const QString replacement = m_categoryEdits.value(name, name);
    QWidget* focused = QApplication::focusWidget();
    const bool fromRows = focused && m_categoryRows && m_categoryRows->isAncestorOf(focused);
    changeCategory([&] { return CategoryRenamer(m_context).rename(name, replacement); });
    // The keyboard stays with the category: in the field of its row, under its new name (or
    // its old one when the rename did not take).
    if (fromRows) {
        QLineEdit* field = categoryField(LocalizedCompare::trimmedWhitespaceAndNewlines(replacement));
        if (!field)
            field = categoryField(name);
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    }
}

QLineEdit* SettingsView::categoryField(const QString& name) const
{
    for (const CategoryRowControls& row : m_categoryRowControls) {
        if (row.name == name)
            return row.field;
    }
    return nullptr;
}

void SettingsView::removeCategory(const QString& name)
{
    changeCategory([&]() -> std::optional<int> { return CategoryRenamer(m_context).remove(name); });
}

void SettingsView::changeCategory(const std::function<std::optional<int>()>& change)
{
    const UserDefaults::WriteCheck check;
    try {
        if (const std::optional<int> changedPoems = change()) {
            setCategoryFailure(QString());
            if (*changedPoems > 0 && m_onPoemsSaved)
                m_onPoemsSaved();
        }
    } catch (const quill::Error& error) {
        setCategoryFailure(
            L10n::localizedFormat(QStringLiteral("Kategorie konnte nicht geändert werden: %@"), error.description()));
    }
    showWriteOutcome(check);
    refreshCategories();
}

QString SettingsView::categoryFailureText() const
{
    return m_categoryFailure;
}

void SettingsView::setCategoryFailure(const QString& text)
{
    // One line: the database's message may span several.
    m_categoryFailure = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (m_categoryFailureLabel) {
        m_categoryFailureLabel->setText(m_categoryFailure);
        m_categoryFailureLabel->setToolTip(m_categoryFailure);
        m_categoryFailureLabel->setVisible(!m_categoryFailure.isEmpty());
    }
}

void SettingsView::keepChange(const std::function<void()>& change)
{
    const UserDefaults::WriteCheck check;
    change();
    showWriteOutcome(check);
}

void SettingsView::showWriteOutcome(const UserDefaults::WriteCheck& check)
{
    m_settingsWriteFailed = check.failed();
    if (!m_writeFailureLabel)
        return;
    m_writeFailureLabel->setText(m_settingsWriteFailed ? L10n::localized(UserDefaults::writeFailureText()) : QString());
    m_writeFailureLabel->setVisible(m_settingsWriteFailed);
}

// ---- Folders ----

QWidget* SettingsView::folderSection()
{
    auto* content = new QWidget;
    QVBoxLayout* layout = contentColumn(content);
    static const QList<std::pair<const char*, AppPreferences::FolderKind>> rows = {
        {"Backups", AppPreferences::FolderKind::backup},
        {"CSV-Import", AppPreferences::FolderKind::csv},
        {"Dokumentimport", AppPreferences::FolderKind::documentImport},
        {"Export", AppPreferences::FolderKind::exportFolder},
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            layout->addWidget(divider());
        layout->addWidget(folderRow(rows[i].first, rows[i].second));
    }
    QWidget* section = settingsSection("Ordner", content);
    section->setObjectName(QStringLiteral("folderSection"));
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
    auto* path = new MiddleElidedLabel(AppPreferences::resolvedFolder(kind));
    addText(path, [path] { path->setPlaceholder(loc("Kein Ordner festgelegt")); });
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
    QPointer<SettingsView> self(this);
    PanelService::shared().runOpenPanel(window(), panel, [self, kind](std::optional<QString> path) {
        if (!path || path->isEmpty())
            return;
        const UserDefaults::WriteCheck check;
        AppPreferences::saveFolder(*path, kind);
        if (!self)
            return;
        self->showWriteOutcome(check);
        self->m_folderRefreshID = QUuid::createUuid();
        self->rebuildFolderSection();
    });
}

void SettingsView::resetFolder(AppPreferences::FolderKind kind)
{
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
    const FocusKeeper focus(old);
    m_folderSection = folderSection();
    m_column->insertWidget(index, m_folderSection);
    m_column->removeWidget(old);
    old->hide();
    old->deleteLater();
    // Shown and laid out now, not with the next round of events: its buttons take clicks at once.
    m_folderSection->show();
    m_column->activate();
    orderTabsAsShown();
    focus.restoreIn(m_folderSection);
}
