#include "library/ContentView.h"

#include "app/AppPreferences.h"
#include "app/AppTheme.h"
#include "app/FolderPanels.h"
#include "app/L10n.h"
#include "app/ManagedObjectContext.h"
#include "app/Poem.h"
#include "app/PoemPredicates.h"
#include "app/TitleKey.h"
#include "app/WindowChromeStyler.h"
#include "backup_export/BackupActions.h"
#include "backup_export/BackupExporter.h"
#include "import/CSVImporter.h"
#include "import/ImportReportStore.h"
#include "import/ImportUndoStore.h"
#include "library/DetailColumn.h"
#include "library/LibraryListColumn.h"
#include "library/LibrarySidebar.h"
#include "library/MediumDateFormatter.h"
#include "library/PoemExcerpt.h"
#include "library/PlainPoemDetailPane.h"
#include "library/PoemSearchIndex.h"
#include "library/RobotoFont.h"
#include "library/TitlebarBrand.h"
#include "library/TrashView.h"
#include "library/WindowFrameOverlay.h"
#include "platform/Error.h"
#include "platform/SymbolIcons.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QUuid>
#include <QVariantAnimation>

#include <algorithm>

namespace {

const QString kSearchModeKey = QStringLiteral("searchMode");
const QString kSearchTitleOnlyKey = QStringLiteral("searchTitleOnly");
const QString kSortModeKey = QStringLiteral("sortMode");
const QString kPoemCategoriesKey = QStringLiteral("poemCategories");

using Entry = PoemSearchIndex::Entry;

// The category filters of the poems not in the trash (their category keys with counts), with
// the stored category list merged in and written back normalised.
QList<ContentView::CategoryFilter> categoryFiltersOf(const std::vector<PoemSearchIndex::CategoryCount>& counts)
{
    QList<ContentView::CategoryFilter> filters;
    QSet<QString> present;
    for (const PoemSearchIndex::CategoryCount& c : counts) {
        filters.append({c.name, c.count});
        present.insert(PoemSearchIndex::comparable(c.name));
    }

    const std::optional<QStringList> storedRaw = UserDefaults::stringList(kPoemCategoriesKey);
    QStringList merged = AppPreferences::normalizedCategories(storedRaw.value_or(QStringList()));
    for (const ContentView::CategoryFilter& filter : filters) {
        if (!filter.name.isEmpty())
            merged.append(filter.name);
    }
    const QStringList stored = AppPreferences::normalizedCategories(merged);
    if (storedRaw.value_or(QStringList()) != stored)
        UserDefaults::setValue(kPoemCategoriesKey, stored);

    for (const QString& name : stored) {
        if (!present.contains(PoemSearchIndex::comparable(name))) {
            present.insert(PoemSearchIndex::comparable(name));
            filters.append({name, 0});
        }
    }

    std::stable_sort(filters.begin(), filters.end(),
                     [](const ContentView::CategoryFilter& a, const ContentView::CategoryFilter& b) {
                         if (a.name.isEmpty() != b.name.isEmpty())
                             return b.name.isEmpty();
                         if (a.count != b.count)
                             return a.count > b.count;
                         return AppPreferences::localizedStandardCompare(a.displayName(), b.displayName()) < 0;
                     });
    return filters;
}

} // namespace

// --- Choice types ---------------------------------------------------------------------

template <>
QList<ContentView::PoemSortMode> ContentView::allCases<ContentView::PoemSortMode>()
{
    return {PoemSortMode::updated, PoemSortMode::title, PoemSortMode::category, PoemSortMode::date,
            PoemSortMode::missingText};
}

template <>
QList<ContentView::SearchMode> ContentView::allCases<ContentView::SearchMode>()
{
    return {SearchMode::title, SearchMode::text, SearchMode::category, SearchMode::all};
}

template <>
QList<ContentView::SidebarScope> ContentView::allCases<ContentView::SidebarScope>()
{
    return {SidebarScope::archive, SidebarScope::missingText, SidebarScope::published, SidebarScope::podcast};
}

QString ContentView::rawValue(PoemSortMode mode)
{
    switch (mode) {
    case PoemSortMode::updated:
        return QStringLiteral("Zuletzt geändert");
    case PoemSortMode::title:
        return QStringLiteral("Titel");
    case PoemSortMode::category:
        return QStringLiteral("Kategorie");
    case PoemSortMode::date:
        return QStringLiteral("Datum");
    case PoemSortMode::missingText:
        return QStringLiteral("Ohne Text zuerst");
    }
    return QString();
}

QString ContentView::rawValue(SearchMode mode)
{
    switch (mode) {
    case SearchMode::title:
        return QStringLiteral("Titel");
    case SearchMode::text:
        return QStringLiteral("Text");
    case SearchMode::category:
        return QStringLiteral("Kategorie");
    case SearchMode::all:
        return QStringLiteral("Alles");
    }
    return QString();
}

QString ContentView::rawValue(SidebarScope scope)
{
    switch (scope) {
    case SidebarScope::archive:
        return QStringLiteral("Archiv");
    case SidebarScope::missingText:
        return QStringLiteral("Ohne Text");
    case SidebarScope::published:
        return QStringLiteral("Veröffentlicht");
    case SidebarScope::podcast:
        return QStringLiteral("Podcast");
    }
    return QString();
}

QString ContentView::CategoryFilter::displayName() const
{
    return ContentView::displayCategoryName(name);
}

QString ContentView::displayCategoryName(const QString& name)
{
    return name.isEmpty() ? L10n::localized(QStringLiteral("Ohne Kategorie")) : name;
}

bool ContentView::sameCategoryName(const QString& a, const QString& b)
{
    return a == b || PoemSearchIndex::comparable(a) == PoemSearchIndex::comparable(b);
}

// --- Window ---------------------------------------------------------------------------

ContentView::ContentView(ManagedObjectContext& context, QWidget* parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_index(std::make_unique<PoemSearchIndex>())
    , m_dateFormatter(std::make_unique<MediumDateFormatter>())
{
    // The choices the last window left behind.
    if (const std::optional<QString> stored = UserDefaults::string(kSearchModeKey);
        stored && fromRawValue<SearchMode>(*stored)) {
        m_searchMode = *fromRawValue<SearchMode>(*stored);
    } else {
        m_searchMode = AppPreferences::searchTitleOnly() ? SearchMode::title : SearchMode::all;
    }
    m_sortMode = fromRawValue<PoemSortMode>(UserDefaults::string(kSortModeKey).value_or(QString()))
                     .value_or(PoemSortMode::updated);

    setWindowTitle(QStringLiteral("quillStead"));
    resize(1320, 820);
    buildToolBar();
    buildShell();
    m_frameOverlay = new WindowFrameOverlay(this);
    m_frameOverlay->setGeometry(rect());
    m_frameOverlay->raise();
    WindowChromeStyler::configure(this, false);
    m_backupActions = std::make_unique<BackupActions>(
        this, m_context,
        BackupActions::Hooks{[this](bool includeDeleted) { return fetchAllPoems(includeDeleted); },
                             [this](const QString& status) { setScanStatus(status); },
                             [this](const std::optional<QString>& path) { setLastBackupURL(path); },
                             [this] {
                                 m_selectedPoemObjectID.reset();
                                 reloadRows();
                             }});
    refreshViews();
}

ContentView::~ContentView() = default;

void ContentView::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("mainToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setStyleSheet(QStringLiteral("QToolBar { background: transparent; border: none; padding: 6px 10px; }"
                                            "QToolButton { color: %1; border: none; padding: 3px 6px; }"
                                            "QToolButton:hover { background: rgba(179, 144, 67, 36); border-radius: 6px; }")
                                 .arg(AppTheme::accent().name()));
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    auto* leading = new QWidget(m_toolBar);
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(leading);
    auto* brand = new TitlebarBrand(m_toolBar);
    m_brandAction = brand;
    m_toolBar->addWidget(brand);
    auto* trailing = new QWidget(m_toolBar);
    trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(trailing);

    const QString newPoem = L10n::localized(QStringLiteral("Neues Gedicht"));
    m_newPoemAction = m_toolBar->addAction(SymbolIcons::tintedIcon(QStringLiteral("plus"), AppTheme::accent(), 18),
                                           newPoem, this, [this] { addPoem(); });
    m_newPoemAction->setObjectName(QStringLiteral("newPoemAction"));
    m_newPoemAction->setToolTip(newPoem);
    if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(m_newPoemAction))) {
        button->setObjectName(QStringLiteral("newPoemButton"));
        button->setFont(RobotoFont::font(13, QFont::Medium));
    }
}

void ContentView::buildShell()
{
    auto* shell = new QWidget(this);
    shell->setObjectName(QStringLiteral("libraryShell"));
    shell->setMinimumSize(860, 580);
    QPalette p = shell->palette();
    p.setColor(QPalette::Window, AppTheme::libraryBlack());
    shell->setPalette(p);
    shell->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(shell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_sidebar = new LibrarySidebar(*this, shell);
    m_sidebar->setFixedWidth(sidebarWidth);
    layout->addWidget(m_sidebar);

    m_listColumn = new LibraryListColumn(*this, shell);
    m_listColumn->setMinimumWidth(listColumnMinimumWidth);
    m_listColumn->setMaximumWidth(listColumnMaximumWidth);
    layout->addWidget(m_listColumn);

    m_detailColumn = new DetailColumn(*this, shell);
    m_detailColumn->setPaneFactory(PlainPoemDetailPane::factory());
    m_detailColumn->setMinimumWidth(detailColumnMinimumWidth);
    m_detailColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_detailColumn, 1);

    setCentralWidget(shell);

    m_writerModeAnimation = new QVariantAnimation(this);
    m_writerModeAnimation->setDuration(180);
    m_writerModeAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_writerModeAnimation->setStartValue(0.0);
    m_writerModeAnimation->setEndValue(1.0);
}

void ContentView::refreshViews()
{
    m_sidebar->refresh();
    m_listColumn->refresh();
    m_detailColumn->refresh();
    emit stateChanged();
}

void ContentView::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        runStartupSequence();
        WindowChromeStyler(m_isWriterModeActive).schedule(this);
    }
}

void ContentView::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (m_frameOverlay) {
        m_frameOverlay->setGeometry(rect());
        m_frameOverlay->raise();
    }
}

// --- Choices --------------------------------------------------------------------------

void ContentView::setSearchText(const QString& text)
{
    m_searchText = text;
    m_selectedPoemObjectID.reset();
    reloadRows();
}

void ContentView::setSearchMode(SearchMode mode)
{
    if (mode == m_searchMode)
        return;
    m_searchMode = mode;
    persistSearchMode();
    m_selectedPoemObjectID.reset();
    reloadRows();
}

void ContentView::setSortMode(PoemSortMode mode)
{
    if (mode == m_sortMode)
        return;
    m_sortMode = mode;
    persistSortMode();
    m_selectedPoemObjectID.reset();
    reloadRows();
}

void ContentView::persistSearchMode()
{
    UserDefaults::setValue(kSearchModeKey, rawValue(m_searchMode));
    UserDefaults::setValue(kSearchTitleOnlyKey, m_searchMode == SearchMode::title);
}

void ContentView::persistSortMode()
{
    UserDefaults::setValue(kSortModeKey, rawValue(m_sortMode));
}

void ContentView::selectScope(SidebarScope scope)
{
    m_sidebarScope = scope;
    m_selectedPoemObjectID.reset();
    reloadRows();
}

void ContentView::selectCategory(const std::optional<QString>& category)
{
    m_selectedCategory = category;
    m_selectedPoemObjectID.reset();
    reloadRows();
}

void ContentView::selectPoem(const ObjectID& objectID)
{
    if (m_selectedPoemObjectID == objectID)
        return;
    m_selectedPoemObjectID = objectID;
    refreshViews();
}

void ContentView::clearSelection()
{
    m_selectedPoemObjectID.reset();
    refreshViews();
}

void ContentView::setScanStatus(const std::optional<QString>& status)
{
    m_scanStatus = status;
    refreshViews();
}

void ContentView::setScanningFolder(bool scanning)
{
    m_isScanningFolder = scanning;
    refreshViews();
}

void ContentView::setLastBackupURL(const std::optional<QString>& path)
{
    m_lastBackupURL = path;
    refreshViews();
}

void ContentView::setWriterModeActive(bool active)
{
    if (active == m_isWriterModeActive)
        return;
    m_isWriterModeActive = active;
    applyWriterModeLayout(true);
    refreshViews();
}

void ContentView::setShowImportReview(bool shown)
{
    if (shown == m_showImportReview)
        return;
    m_showImportReview = shown;
    if (!shown) {
        refreshImportUndoFlag();
        refreshImportReportFlag();
        reloadRows();
        refreshTrashCount();
    }
    refreshViews();
}

void ContentView::applyWriterModeLayout(bool animated)
{
    const bool writer = m_isWriterModeActive;
    m_detailColumn->setMinimumWidth(writer ? writerDetailColumnMinimumWidth : detailColumnMinimumWidth);
    m_newPoemAction->setVisible(!writer);
    m_brandAction->setVisible(!writer);
    WindowChromeStyler(writer).schedule(this);

    m_writerModeAnimation->stop();
    m_writerModeAnimation->disconnect(this);
    const auto finish = [this, writer] {
        m_sidebar->setFixedWidth(sidebarWidth);
        m_listColumn->setMinimumWidth(listColumnMinimumWidth);
        m_listColumn->setMaximumWidth(listColumnMaximumWidth);
        m_sidebar->setVisible(!writer);
        m_listColumn->setVisible(!writer);
    };
    if (!animated || !isVisible()) {
        finish();
        return;
    }
    const int sidebarFrom = m_sidebar->isVisible() ? m_sidebar->width() : 0;
    const int listFrom = m_listColumn->isVisible() ? m_listColumn->width() : 0;
    const int sidebarTo = writer ? 0 : sidebarWidth;
    const int listTo = writer ? 0 : listColumnIdealWidth;
    m_sidebar->setVisible(true);
    m_listColumn->setVisible(true);
    m_listColumn->setMinimumWidth(0);
    connect(m_writerModeAnimation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& value) {
        const double t = value.toDouble();
        m_sidebar->setFixedWidth(int(sidebarFrom + (sidebarTo - sidebarFrom) * t));
        m_listColumn->setMaximumWidth(int(listFrom + (listTo - listFrom) * t));
    });
    connect(m_writerModeAnimation, &QVariantAnimation::finished, this, finish);
    m_writerModeAnimation->start();
}

// --- The list -------------------------------------------------------------------------

void ContentView::reloadRows()
{
    QList<Poem*> active;
    try {
        FetchRequest request = Poem::fetchRequest();
        request.predicate = PoemPredicates::inArchive();
        active = m_context.fetch(request); // ordered by the index: newest change first
    } catch (const quill::Error&) {
        return; // the list keeps what it shows
    }
    refreshTrashCount();

    m_index->update(active);
    const PoemSearchIndex::Counts& archive = m_index->archiveCounts();
    m_activePoemCount = archive.active;
    m_missingTextCount = archive.missingText;
    m_publishedCount = archive.published;
    m_podcastCount = archive.podcast;

    m_categoryFilters = categoryFiltersOf(m_index->categoryCounts());
    if (m_selectedCategory) {
        const bool stillThere = std::any_of(m_categoryFilters.cbegin(), m_categoryFilters.cend(), [&](const CategoryFilter& f) {
            return sameCategoryName(f.name, *m_selectedCategory);
        });
        if (!stillThere)
            m_selectedCategory.reset();
    }

    const PoemSearchIndex::Filter filter =
        PoemSearchIndex::makeFilter(m_searchText, m_searchMode, m_selectedCategory, m_sidebarScope);
    const PoemSearchIndex::Counts scoped =
        filter.comparableCategory ? m_index->countsIn(*filter.comparableCategory) : archive;
    m_scopedActivePoemCount = scoped.active;
    m_scopedMissingTextCount = scoped.missingText;
    m_scopedPublishedCount = scoped.published;
    m_scopedPodcastCount = scoped.podcast;

    const QList<Entry*> shown = m_index->filterAndOrder(filter, m_sortMode);

    PoemSearchIndex::RowTexts texts;
    texts.unknownDate = L10n::localized(QStringLiteral("unbekannt"));
    texts.noText = L10n::localized(QStringLiteral("Noch kein Gedichttext hinterlegt."));
    texts.statusTexts[0] = poemStatusText(false, false);
    texts.statusTexts[1] = poemStatusText(false, true);
    texts.statusTexts[2] = poemStatusText(true, false);
    texts.statusTexts[3] = poemStatusText(true, true);
    texts.dateFormatter = m_dateFormatter.get();
    m_index->setRowTexts(texts);
    QList<PoemRow> rows;
    rows.reserve(shown.size());
    for (Entry* entry : shown)
        rows.append(m_index->row(*entry));
    m_rows = std::move(rows);
    ++m_rowsRevision;
    refreshViews();
}

void ContentView::refreshTrashCount()
{
    try {
        FetchRequest request = Poem::fetchRequest();
        request.predicate = PoemPredicates::inTrash();
        m_trashCount = m_context.count(request);
    } catch (const quill::Error&) {
        m_trashCount = 0;
    }
}

QList<Poem*> ContentView::fetchAllPoems(bool includeDeleted) const
{
    try {
        FetchRequest request = Poem::fetchRequest();
        if (!includeDeleted)
            request.predicate = PoemPredicates::inArchive();
        request.sortDescriptors = {SortDescriptor(QStringLiteral("updatedAt"), false)};
        return m_context.fetch(request);
    } catch (const quill::Error&) {
        return {};
    }
}

bool ContentView::hasUsableText(const Poem& poem)
{
    return !poem.text().value_or(QString()).trimmed().isEmpty();
}

QString ContentView::poemExcerpt(const std::optional<QString>& text)
{
    const QString excerpt = PoemExcerpt::make(text.value_or(QString()));
    return excerpt.isEmpty() ? L10n::localized(QStringLiteral("Noch kein Gedichttext hinterlegt.")) : excerpt;
}

QString ContentView::poemStatusText(const Poem& poem)
{
    return poemStatusText(poem.isPublished(), poem.inPodcast());
}

QString ContentView::poemStatusText(bool isPublished, bool inPodcast)
{
    if (isPublished && inPodcast)
        return L10n::localized(QStringLiteral("Veröffentlicht")) + QStringLiteral(" · ")
            + L10n::localized(QStringLiteral("Podcast"));
    if (isPublished)
        return L10n::localized(QStringLiteral("Veröffentlicht"));
    if (inPodcast)
        return QStringLiteral("Podcast");
    return L10n::localized(QStringLiteral("Entwurf"));
}

QString ContentView::listIdentity() const
{
    return rawValue(m_searchMode) + QLatin1Char('|') + rawValue(m_sidebarScope) + QLatin1Char('|')
        + m_selectedCategory.value_or(QStringLiteral("*")) + QLatin1Char('|') + m_searchText.toLower()
        + QLatin1Char('|') + rawValue(m_sortMode);
}

bool ContentView::showsResultSummary() const
{
    return !m_searchText.trimmed().isEmpty() || m_sidebarScope != SidebarScope::archive
        || m_selectedCategory.has_value();
}

QString ContentView::resultSummaryText() const
{
    const int n = int(m_rows.size());
    const bool one = n == 1;
    const auto pick = [one](const char* plural, const char* singular) {
        return L10n::localized(QString::fromUtf8(one ? singular : plural));
    };
    if (!m_searchText.trimmed().isEmpty()) {
        if (m_activePoemCount > 0)
            return L10n::format(pick("%d von %d Gedichte gefunden", "%d von %d Gedicht gefunden"), n,
                                m_activePoemCount);
        return L10n::format(pick("%d Gedichte gefunden", "%d Gedicht gefunden"), n);
    }
    if (m_selectedCategory)
        return L10n::format(pick("%d Gedichte in %@", "%d Gedicht in %@"), n,
                            displayCategoryName(*m_selectedCategory));
    switch (m_sidebarScope) {
    case SidebarScope::missingText:
        return L10n::format(pick("%d Gedichte ohne Text", "%d Gedicht ohne Text"), n);
    case SidebarScope::published:
        return L10n::format(pick("%d veröffentlichte Gedichte", "%d veröffentlichte Gedicht"), n);
    case SidebarScope::podcast:
        return L10n::format(pick("%d Podcast-Gedichte", "%d Podcast-Gedicht"), n);
    case SidebarScope::archive:
        break;
    }
    return QString();
}

QList<ContentView::CategoryFilter> ContentView::makeCategoryFilters(const QList<Poem*>& poems)
{
    // Category keys equal as plain strings share one count; the first form met names it.
    std::vector<PoemSearchIndex::CategoryCount> counts;
    QHash<QString, size_t> indexByKey;
    for (const Entry* entry : m_index->entries(poems)) {
        const QString key = PoemSearchIndex::comparable(entry->categoryKey);
        const auto it = indexByKey.constFind(key);
        if (it != indexByKey.constEnd()) {
            ++counts[*it].count;
        } else {
            indexByKey.insert(key, counts.size());
            counts.push_back({entry->categoryKey, 1});
        }
    }
    return categoryFiltersOf(counts);
}

QList<SortDescriptor> ContentView::sortDescriptors(PoemSortMode mode)
{
    switch (mode) {
    case PoemSortMode::updated:
    case PoemSortMode::missingText:
        return {SortDescriptor(QStringLiteral("updatedAt"), false)};
    case PoemSortMode::title:
        return {SortDescriptor(QStringLiteral("titleNormalized"), true)};
    case PoemSortMode::category:
        return {SortDescriptor(QStringLiteral("category"), true), SortDescriptor(QStringLiteral("titleNormalized"), true)};
    case PoemSortMode::date:
        return {SortDescriptor(QStringLiteral("date"), false)};
    }
    return {};
}

QList<Poem*> ContentView::sortedPoems(const QList<Poem*>& poems)
{
    QList<Entry*> entries = m_index->entries(poems);
    m_index->reSort(entries, m_sortMode);
    QList<Poem*> result;
    result.reserve(entries.size());
    for (const Entry* entry : entries)
        result.append(entry->poem);
    return result;
}

// --- Poem actions ---------------------------------------------------------------------

bool ContentView::save()
{
    try {
        m_context.save();
        return true;
    } catch (const quill::Error& error) {
        setScanStatus(L10n::localizedFormat(QStringLiteral("Speichern fehlgeschlagen: %@"), error.description()));
        return false;
    }
}

void ContentView::addPoem()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Poem* poem = m_context.insertNewPoem();
    poem->setId(QUuid::createUuid());
    poem->setTitle(QString());
    poem->setTitleNormalized(QString());
    poem->setDate(now);
    poem->setCreatedAt(now);
    poem->setUpdatedAt(now);
    poem->setDeletedAt(std::nullopt);
    poem->setIsPublished(false);
    poem->setInPodcast(false);
    save();
    m_selectedPoemObjectID = poem->objectID();
    if (m_detailPaneSupportsWriterMode && !m_isWriterModeActive) {
        m_isWriterModeActive = true;
        applyWriterModeLayout(true);
    }
    reloadRows();
}

void ContentView::duplicatePoem(Poem& source)
{
    std::optional<QByteArray> richText;
    try {
        richText = source.richTextData();
    } catch (const quill::Error& error) {
        setScanStatus(error.description());
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString base = source.title().value_or(QString()).trimmed();
    if (base.isEmpty())
        base = L10n::localized(QStringLiteral("Gedicht"));
    const QString title = L10n::localizedFormat(QStringLiteral("%@ Kopie"), base);

    Poem* copy = m_context.insertNewPoem();
    copy->setId(QUuid::createUuid());
    copy->setExternalId(std::nullopt);
    copy->setTitle(title);
    copy->setTitleNormalized(normalizeTitle(title));
    copy->setCategory(source.category());
    copy->setDate(source.date());
    copy->setText(source.text());
    copy->setRichTextData(richText);
    copy->setIsPublished(source.isPublished());
    copy->setInPodcast(source.inPodcast());
    copy->setCreatedAt(now);
    copy->setUpdatedAt(now);
    copy->setDeletedAt(std::nullopt);
    const bool saved = save();
    reloadRows();
    m_selectedPoemObjectID = copy->objectID();
    if (saved)
        m_scanStatus = L10n::localizedFormat(QStringLiteral("Gedicht dupliziert: %@"), title);
    refreshViews();
}

void ContentView::moveToTrash(Poem& poem)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    poem.setDeletedAt(now);
    poem.setUpdatedAt(now);
    const bool saved = save();
    m_selectedPoemObjectID.reset();
    reloadRows();
    refreshTrashCount();
    if (saved) {
        const std::optional<QString> title = poem.title();
        m_scanStatus = L10n::localizedFormat(QStringLiteral("Gedicht in den Papierkorb verschoben: %@"),
                                             title ? *title : L10n::localized(QStringLiteral("(ohne Titel)")));
    }
    refreshViews();
}

Poem* ContentView::loadRowPoem(const ObjectID& objectID)
{
    try {
        return m_context.existingObject(objectID);
    } catch (const quill::Error&) {
        setScanStatus(L10n::localized(QStringLiteral("Gedicht konnte nicht geladen werden.")));
        return nullptr;
    }
}

void ContentView::duplicateRowPoem(const ObjectID& objectID)
{
    if (Poem* poem = loadRowPoem(objectID))
        duplicatePoem(*poem);
}

void ContentView::trashRowPoem(const ObjectID& objectID)
{
    if (Poem* poem = loadRowPoem(objectID))
        moveToTrash(*poem);
}

// --- Start-up -------------------------------------------------------------------------

void ContentView::runStartupSequence()
{
    reloadRows();
    refreshImportUndoFlag();
    refreshImportReportFlag();
    refreshTrashCount();
    runDailyAutomaticBackupIfNeeded();
    refreshViews();
}

void ContentView::refreshImportUndoFlag()
{
    try {
        m_hasPendingTextImportUndo = !ImportUndoStore::load().isEmpty();
    } catch (const quill::Error&) {
        m_hasPendingTextImportUndo = false; // unreadable: as if there were none
    }
    refreshViews();
}

void ContentView::refreshImportReportFlag()
{
    try {
        m_hasImportReport = ImportReportStore::load().has_value();
    } catch (const quill::Error&) {
        m_hasImportReport = false;
    }
    refreshViews();
}

// --- Detail column ----------------------------------------------------------------------

void ContentView::setDetailPaneFactory(PoemDetailPane::Factory factory, bool supportsWriterMode)
{
    m_detailPaneSupportsWriterMode = supportsWriterMode;
    m_detailColumn->setPaneFactory(std::move(factory));
}

QString ContentView::textHighlightQuery() const
{
    const QString query = m_searchText.trimmed();
    if (query.isEmpty())
        return QString();
    return m_searchMode == SearchMode::text || m_searchMode == SearchMode::all ? query : QString();
}

// --- Tools ------------------------------------------------------------------------------

void ContentView::openCSVPanel()
{
    PanelService::OpenPanel panel;
    panel.title = L10n::localized(QStringLiteral("CSV-Datei importieren"));
    panel.directory = FolderPanels::startFolder({AppPreferences::FolderKind::csv});
    panel.nameFilters = {L10n::localized(QStringLiteral("CSV-Dateien (*.csv)")),
                         L10n::localized(QStringLiteral("Textdateien (*.txt *.tsv *.text)")),
                         L10n::localized(QStringLiteral("Alle Dateien (*)"))};
    PanelService::shared().runOpenPanel(
        this, panel,
        FolderPanels::afterPanel(this, AppPreferences::FolderKind::csv, QStringLiteral("CSV-Auswahl abgebrochen."),
                                 [this](const QString& status) { setScanStatus(status); },
                                 [this](const QString& path) { importCSV(path); }));
}

void ContentView::importCSV(const QString& path)
{
    BackupExporter::SafetyBackup backup;
    try {
        backup = BackupExporter::writeAutomaticSafetyBackup(fetchAllPoems(true), QStringLiteral("pre-csv-import"));
    } catch (const quill::Error& error) {
        setScanStatus(L10n::localizedFormat(QStringLiteral("CSV-Import abgebrochen: Sicherheitsbackup fehlgeschlagen (%@)"),
                                            error.description()));
        return;
    }
    const CSVImporter::Result result = CSVImporter::importGedichte(path, m_context);
    if (result.error) {
        setScanStatus(L10n::localizedFormat(QStringLiteral("CSV Fehler: %@ | %@"), *result.error, result.diagnostics));
    } else {
        setScanStatus(L10n::localizedFormat(
            QStringLiteral("CSV Import: %d neu, %d aktualisiert, %d übersprungen. Zeilen: %d, Spalten: %d, "
                           "Trennzeichen: %@. Sicherheitsbackup: %@. %@"),
            result.inserted, result.updated, result.skipped, result.rows, result.maxColumns, result.delimiter,
            QFileInfo(backup.url).fileName(), result.diagnostics));
    }
    reloadRows();
}
void ContentView::openFolderScanPanel(bool) {}
void ContentView::openImportReport() {}
void ContentView::undoLastTextImport() {}
void ContentView::runDuplicateCheck() {}
void ContentView::showStatistics() {}

TrashView* ContentView::trashView() const
{
    return m_trashView;
}

void ContentView::setShowTrash(bool shown)
{
    if (shown == m_showTrash)
        return;
    m_showTrash = shown;
    if (shown) {
        m_trashView = new TrashView(
            m_context,
            [this] {
                reloadRows();
                refreshTrashCount();
                refreshViews();
            },
            [this](const QString& text) { setScanStatus(text); }, this);
        m_trashView->setAttribute(Qt::WA_DeleteOnClose);
        m_trashView->setWindowModality(Qt::WindowModal);
        connect(m_trashView, &QDialog::finished, this, [this] { setShowTrash(false); });
        m_trashView->open();
    } else if (m_trashView) {
        m_trashView->close();
    }
    refreshViews();
}

void ContentView::runDailyAutomaticBackupIfNeeded()
{
    m_backupActions->runDailyAutomaticBackupIfNeeded();
}

// --- Backup, restore and reader package -------------------------------------------------

void ContentView::openBackupSavePanel()
{
    m_backupActions->openBackupSavePanel();
}

void ContentView::openBackupRestorePanel()
{
    m_backupActions->openBackupRestorePanel();
}

void ContentView::openReaderPackageSavePanel()
{
    m_backupActions->openReaderPackageSavePanel();
}

QString ContentView::defaultBackupFileName()
{
    return BackupActions::defaultBackupFileName();
}

QString ContentView::defaultReaderPackageFileName()
{
    return BackupActions::defaultReaderPackageFileName();
}

QString ContentView::automaticBackupDayString()
{
    return BackupActions::automaticBackupDayString();
}

void ContentView::exportBackup(const QString& path)
{
    m_backupActions->exportBackup(path);
}

void ContentView::previewBackupRestore(const QString& path)
{
    m_backupActions->previewBackupRestore(path);
}

void ContentView::restoreBackup(const BackupExporter::Preview& preview, BackupExporter::RestoreMode mode)
{
    m_backupActions->restoreBackup(preview, mode);
}

void ContentView::exportReaderPackage(const QString& path)
{
    m_backupActions->exportReaderPackage(path);
}

const std::optional<BackupExporter::Preview>& ContentView::restorePreview() const
{
    return m_backupActions->restorePreview();
}
