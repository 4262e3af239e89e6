#include "settings/SettingsCategorySection.h"

#include "app/AppPreferences.h"
#include "app/AppTheme.h"
#include "app/CategoryRenamer.h"
#include "app/L10n.h"
#include "platform/Error.h"
#include "platform/LocalizedCompare.h"
#include "platform/SymbolIcons.h"
#include "platform/UserDefaults.h"
#include "settings/FocusKeeper.h"
#include "settings/SettingsStyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// How long one turn of the event loop makes rows before the window answers again.
constexpr qint64 kRowsTurnMs = 30;
constexpr qsizetype kRowsPerBlock = 100;

QString loc(const char* key)
{
    return L10n::localized(QString::fromUtf8(key));
}

bool isBlank(const QString& text)
{
    return LocalizedCompare::trimmedWhitespaceAndNewlines(text).isEmpty();
}

} // namespace

SettingsCategorySection::SettingsCategorySection(ManagedObjectContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_categories(AppPreferences::poemCategories())
{
    m_layout = SettingsStyle::contentColumn(this);
    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(10);
    m_newCategoryField = new QLineEdit(this);
    m_newCategoryField->setObjectName(QStringLiteral("newCategoryName"));
    addRow->addWidget(m_newCategoryField, 1);
    m_addButton = new QPushButton(this);
    m_addButton->setObjectName(QStringLiteral("addCategory"));
    m_addButton->setAutoDefault(false);
    m_addButton->setEnabled(false);
    connect(m_newCategoryField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_newCategoryName = text;
        m_addButton->setEnabled(!isBlank(text));
    });
    connect(m_addButton, &QPushButton::clicked, this, &SettingsCategorySection::addCategory);
    addRow->addWidget(m_addButton);
    m_layout->addLayout(addRow);
    m_note = SettingsStyle::noteLabel(QString(), this);
    m_layout->addWidget(m_note);
    m_failureLabel = SettingsStyle::noteLabel(QString(), this);
    m_failureLabel->setObjectName(QStringLiteral("categoryFailure"));
    m_failureLabel->setWordWrap(false);
    m_failureLabel->hide();
    m_layout->addWidget(m_failureLabel);
    retranslate();
    rebuildRows();
}

void SettingsCategorySection::retranslate()
{
    m_newCategoryField->setPlaceholderText(loc("Neue Kategorie"));
    m_newCategoryField->setAccessibleName(m_newCategoryField->placeholderText());
    m_addButton->setText(loc("Hinzufügen"));
    m_note->setText(loc("Diese Kategorien stehen beim Bearbeiten eines Gedichts zur Auswahl. "
                        "Kategorien aus importierten Gedichten werden automatisch ergänzt."));
    if (m_emptyNote)
        m_emptyNote->setText(loc("Noch keine Kategorien festgelegt."));
    for (const Row& row : std::as_const(m_rows))
        showTexts(row);
}

void SettingsCategorySection::showTexts(const Row& row)
{
    row.field->setPlaceholderText(loc("Kategorie"));
    row.field->setAccessibleName(row.field->placeholderText());
    row.rename->setText(loc("Umbenennen"));
    row.remove->setToolTip(loc("Kategorie entfernen"));
    row.remove->setAccessibleName(row.remove->toolTip());
}

// The rows are made in a box of their own, which then takes the old box's place: the window
// lays the first block of rows out once, and each further block once (rowBlock()).
void SettingsCategorySection::rebuildRows()
{
    QWidget* old = m_rowsBox;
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
    m_rows.clear();
    m_emptyNote = nullptr;
    if (m_categories.isEmpty()) {
        m_emptyNote = new QLabel(loc("Noch keine Kategorien festgelegt."), rows);
        m_emptyNote->setObjectName(QStringLiteral("noCategories"));
        SettingsStyle::makeNote(m_emptyNote);
        m_emptyNote->setFont(SettingsStyle::roboto(12, QFont::Medium));
        layout->addWidget(m_emptyNote);
    } else {
        m_rows.reserve(m_categories.size());
        layout->addWidget(rowBlock(0));
    }
    const quint64 generation = ++m_rowsGeneration;
    if (old) {
        delete m_layout->replaceWidget(old, rows);
        old->hide();
        old->deleteLater();
    } else {
        m_layout->addWidget(rows);
    }
    rows->show(); // with the window, or at once when the window is on screen
    m_rowsBox = rows;
    emit rowsRemade();
    // The keyboard stays in the list, at its place there even when that lies past the rows
    // made at first; when the list went empty, it goes to the field for a new category rather
    // than on to the next section.
    const auto more = [this] {
        if (!appendBlock())
            return false;
        emit rowsAppended(m_rows.last().remove);
        return true;
    };
    if (old && !focus.restoreIn(rows, more) && focusInRows)
        m_newCategoryField->setFocus(Qt::OtherFocusReason);
    if (m_rows.size() < m_categories.size())
        QTimer::singleShot(0, this, [this, generation] { appendRows(generation); });
}

// A long list comes in blocks of rows, a few blocks per turn of the event loop: the window
// opens with the first block and stays answering while the rest follow. Each block is laid out
// once.
QWidget* SettingsCategorySection::rowBlock(qsizetype from)
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The two symbols are drawn once for all rows of the block.
    const QPixmap tag = SymbolIcons::pixmap(QStringLiteral("tag"), 14, AppTheme::accent());
    const QIcon trash = SymbolIcons::tintedIcon(QStringLiteral("trash"), QColor(0xC0, 0x39, 0x2B));
    const qsizetype to = std::min(m_categories.size(), from + kRowsPerBlock);
    for (qsizetype i = from; i < to; ++i)
        layout->addWidget(makeRow(block, m_categories[i], tag, trash));
    return block;
}

QWidget* SettingsCategorySection::makeRow(QWidget* block, const QString& name, const QPixmap& tagSymbol, const QIcon& trashSymbol)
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
    m_rows.append({name, field, rename, remove});
    showTexts(m_rows.last());
    return row;
}

void SettingsCategorySection::appendRows(quint64 generation)
{
    // A list made anew since takes no old blocks.
    if (generation != m_rowsGeneration || !m_rowsBox || !m_rowsBox->layout() || m_rows.isEmpty()
        || m_rows.size() >= m_categories.size())
        return;
    // Blocks for a few hundredths of a second per turn: the window answers between turns,
    // and the turns' own work (layout, paint) is done once for several blocks.
    QElapsedTimer turn;
    turn.start();
    while (turn.elapsed() < kRowsTurnMs && appendBlock()) { }
    emit rowsAppended(m_rows.last().remove);
    if (m_rows.size() < m_categories.size())
        QTimer::singleShot(0, this, [this, generation] { appendRows(generation); });
}

bool SettingsCategorySection::appendBlock()
{
    if (!m_rowsBox || !m_rowsBox->layout() || m_rows.isEmpty() || m_rows.size() >= m_categories.size())
        return false;
    QWidget* block = rowBlock(m_rows.size());
    m_rowsBox->layout()->addWidget(block);
    block->show();
    return true;
}

QLineEdit* SettingsCategorySection::madeField(const QString& name)
{
    // A name merged into an equal one has that one's row.
    qsizetype index = m_categories.indexOf(name);
    for (qsizetype i = 0; index < 0 && i < m_categories.size(); ++i) {
        if (LocalizedCompare::equalIgnoringCaseAndDiacritics(m_categories[i], name))
            index = i;
    }
    if (index < 0)
        return nullptr;
    bool appended = false;
    while (m_rows.size() <= index && appendBlock())
        appended = true;
    if (appended)
        emit rowsAppended(m_rows.last().remove);
    return index < m_rows.size() ? m_rows[index].field : nullptr;
}

void SettingsCategorySection::refreshCategories()
{
    const QStringList categories = AppPreferences::poemCategories();
    m_categoryEdits.clear();
    for (const QString& name : categories)
        m_categoryEdits.insert(name, name);
    if (categories == m_categories && m_rowsBox) {
        // The same rows: only what was typed into them and not applied goes.
        for (const Row& row : std::as_const(m_rows)) {
            if (row.field->text() != row.name) {
                row.field->setText(row.name);
                row.rename->setEnabled(false);
            }
        }
        return;
    }
    m_categories = categories;
    rebuildRows();
}

void SettingsCategorySection::addCategory()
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
    const UserDefaults::WriteCheck check;
    AppPreferences::setPoemCategories(list);
    emit settingsWritten(!check.failed());
    m_newCategoryName.clear();
    m_newCategoryField->clear();
    // Added by the keyboard: it goes back to the field, ready for the next name, rather than on
    // with the button that is turned off now.
    if (m_addButton->hasFocus())
        m_newCategoryField->setFocus(Qt::OtherFocusReason);
    m_addButton->setEnabled(false);
    setCategoryFailure(QString());
    refreshCategories();
}

void SettingsCategorySection::renameCategory(const QString& name)
{
    const QString replacement = m_categoryEdits.value(name, name);
    QWidget* focused = QApplication::focusWidget();
    const bool fromRows = focused && m_rowsBox && m_rowsBox->isAncestorOf(focused);
    changeCategory([&] { return CategoryRenamer(m_context).rename(name, replacement); });
    // The keyboard stays with the category, in view: in the field of its row, under its new
    // name (or its old one when the rename did not take), wherever the list puts it.
    if (fromRows) {
        QLineEdit* field = madeField(LocalizedCompare::trimmedWhitespaceAndNewlines(replacement));
        if (!field)
            field = madeField(name);
        if (field)
            FocusKeeper::focusInView(field);
    }
}

void SettingsCategorySection::removeCategory(const QString& name)
{
    changeCategory([&]() -> std::optional<int> { return CategoryRenamer(m_context).remove(name); });
}

QLineEdit* SettingsCategorySection::categoryField(const QString& name) const
{
    for (const Row& row : m_rows) {
        if (row.name == name)
            return row.field;
    }
    return nullptr;
}

void SettingsCategorySection::changeCategory(const std::function<std::optional<int>()>& change)
{
    const UserDefaults::WriteCheck check;
    try {
        if (const std::optional<int> changedPoems = change()) {
            setCategoryFailure(QString());
            if (*changedPoems > 0)
                emit poemsSaved();
        }
    } catch (const quill::Error& error) {
        setCategoryFailure(
            L10n::localizedFormat(QStringLiteral("Kategorie konnte nicht geändert werden: %@"), error.description()));
    }
    emit settingsWritten(!check.failed());
    refreshCategories();
}

void SettingsCategorySection::setCategoryFailure(const QString& text)
{
    // One line: the database's message may span several.
    m_categoryFailure = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_failureLabel->setText(m_categoryFailure);
    m_failureLabel->setToolTip(m_categoryFailure);
    m_failureLabel->setVisible(!m_categoryFailure.isEmpty());
}
