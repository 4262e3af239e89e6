/*
 * Builds the poem chooser dialog: a search field, a list of titles and a "Fertig" button. Each
 * change of the search text asks the filtered callback for the matching choices and rebuilds the
 * list from them, with a fixed "no assignment" entry first. The choices are kept in m_shown in
 * list order, so that a row can be mapped back to a poem's id string. A click or activation on a
 * row goes through chooseRow, which hands the id (or nothing for the first row) to the choose
 * callback and then accepts the dialog.
 */
#include "import_review/PoemChooserSheet.h"

#include "app/L10n.h"
#include "platform/ScreenFit.h"
#include "widgets/WindowShortcuts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

PoemChooserSheet::PoemChooserSheet(std::function<QList<Choice>(const QString&)> filtered,
                                   std::function<void(const std::optional<QString>&)> choose, QWidget* parent)
    : QDialog(parent)
    , m_filtered(std::move(filtered))
    , m_choose(std::move(choose))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::localized(QStringLiteral("Gedicht auswählen")));
    WindowShortcuts::closeOnKeys(this);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(L10n::localized(QStringLiteral("Gedicht auswählen")));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch();
    m_done = new QPushButton(L10n::localized(QStringLiteral("Fertig")));
    // Not an auto-default button, so Return in the search field or on a row does not press
    // "Fertig" and close the sheet without a choice.
    m_done->setAutoDefault(false);
    header->addWidget(m_done);
    layout->addLayout(header);

    m_search = new QLineEdit;
    m_search->setPlaceholderText(L10n::localized(QStringLiteral("Suchen…")));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(m_search->placeholderText());
    layout->addWidget(m_search);

    m_model = new QStringListModel(this);
    m_list = new QListView;
    m_list->setModel(m_model);
    m_list->setAccessibleName(L10n::localized(QStringLiteral("Gedichte")));
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMinimumWidth(700);
    layout->addWidget(m_list);

    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_search, &QLineEdit::textChanged, this, &PoemChooserSheet::refresh);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { chooseRow(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { chooseRow(index.row()); });
    // Fills the list for the empty search before the size is computed and the sheet is shown.
    refresh();
    // The list asks for 600 px of height, less where the screen has less.
    ScreenFit::keep(this, layout->totalMinimumSize() + QSize(0, std::max(0, 600 - m_list->minimumSizeHint().height())));
}

QString PoemChooserSheet::searchText() const
{
    return m_search->text();
}

void PoemChooserSheet::setSearchText(const QString& text)
{
    m_search->setText(text);
}

QStringList PoemChooserSheet::shownTitles() const
{
    return m_model->stringList();
}

void PoemChooserSheet::refresh()
{
    // m_shown holds exactly the choices behind rows 1 onward: row r shows m_shown[r - 1].
    m_shown = m_filtered(m_search->text());
    QStringList titles;
    titles.reserve(m_shown.size() + 1);
    titles << L10n::localized(QStringLiteral("— keine Zuordnung —"));
    for (const Choice& choice : std::as_const(m_shown))
        titles << choice.title;
    m_model->setStringList(titles);
}

void PoemChooserSheet::chooseRow(int row)
{
    // Valid rows run from 0 to m_shown.size() inclusive, because row 0 is the extra entry; with 3
    // choices shown, rows 0 to 3 are taken and row 4 is ignored.
    if (row < 0 || row > m_shown.size())
        return;
    // The callback runs before accept(), while the sheet is still open.
    m_choose(row == 0 ? std::nullopt : std::optional<QString>(m_shown[row - 1].idString));
    accept();
}
