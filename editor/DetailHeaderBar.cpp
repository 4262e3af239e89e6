#include "editor/DetailHeaderBar.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "editor/EditorFonts.h"
#include "platform/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <limits>

DetailHeaderBar::DetailHeaderBar(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("detailHeaderBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto call = [](const std::function<void()>& f) {
        return [f] {
            if (f)
                f();
        };
    };
    m_back = makeButton(L10n::localized(QStringLiteral("Liste")), QStringLiteral("chevron.left"),
                        L10n::localized(QStringLiteral("Liste")), call(m_actions.back));
    row->addWidget(m_back);

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("writerTitleField"));
    m_title->setMaxLength(std::numeric_limits<int>::max());
    m_title->setPlaceholderText(L10n::localized(QStringLiteral("Titel")));
    m_title->setFont(EditorFonts::roboto(22, QFont::Medium));
    m_title->setFrame(false);
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_actions.titleEdited)
            m_actions.titleEdited(text);
    });
    row->addWidget(m_title, 1);
    row->addStretch(1);

    m_edit = makeButton(L10n::localized(QStringLiteral("Bearbeiten")), QStringLiteral("pencil"),
                        L10n::localized(QStringLiteral("Bearbeiten an/aus")), call(m_actions.toggleEditing));
    m_edit->setCheckable(true);
    m_writer = makeButton(QStringLiteral("Writer"), QStringLiteral("rectangle.expand.vertical"),
                          L10n::localized(QStringLiteral("Writer-Modus ein/aus")), call(m_actions.toggleWriterMode));
    m_duplicate = makeButton(L10n::localized(QStringLiteral("Duplizieren")), QStringLiteral("doc.on.doc"),
                             L10n::localized(QStringLiteral("Gedicht als neue Variante duplizieren")), call(m_actions.duplicate));
    m_trash = makeButton(L10n::localized(QStringLiteral("In Papierkorb")), QStringLiteral("trash"),
                         L10n::localized(QStringLiteral("In Papierkorb")), call(m_actions.trash));
    m_done = makeButton(L10n::localized(QStringLiteral("Fertig")), QString(), L10n::localized(QStringLiteral("Fertig")),
                        call(m_actions.done));
    m_export = makeButton(L10n::localized(QStringLiteral("Exportieren")), QStringLiteral("square.and.arrow.up"),
                          L10n::localized(QStringLiteral("Exportieren")), [] {});
    auto* menu = new QMenu(m_export);
    menu->addAction(SymbolIcons::icon(QStringLiteral("doc.text.magnifyingglass")), L10n::localized(QStringLiteral("Druckvorschau")),
                    this, call(m_actions.printPreview));
    menu->addAction(SymbolIcons::icon(QStringLiteral("printer")), L10n::localized(QStringLiteral("Drucken")), this, call(m_actions.print));
    menu->addSeparator();
    const QList<std::pair<QString, QString>> formats{{QStringLiteral("TXT: Rohtext speichern"), QStringLiteral("doc.plaintext")},
                                                     {QStringLiteral("DOCX: Word-Dokument"), QStringLiteral("doc.richtext")},
                                                     {QStringLiteral("PDF: Druckfertig"), QStringLiteral("doc")}};
    for (int format = 0; format < formats.size(); ++format)
        menu->addAction(SymbolIcons::icon(formats[format].second), L10n::localized(formats[format].first), this, [this, format] {
            if (m_actions.exportAs)
                m_actions.exportAs(format);
        });
    m_export->setMenu(menu);
    m_export->setPopupMode(QToolButton::InstantPopup);
    m_import = makeButton(L10n::localized(QStringLiteral("Text importieren…")), QStringLiteral("square.and.arrow.down"),
                          L10n::localized(QStringLiteral("Text importieren…")), call(m_actions.importText));
    for (QToolButton* button : {m_export, m_import, m_edit, m_writer, m_duplicate, m_trash, m_done})
        row->addWidget(button);
    applyKind();
}

QToolButton* DetailHeaderBar::makeButton(const QString& text, const QString& symbol, const QString& help,
                                         const std::function<void()>& action)
{
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setToolTip(help);
    button->setAccessibleName(text);
    if (!symbol.isEmpty())
        button->setIcon(SymbolIcons::tintedIcon(symbol, AppTheme::libraryText()));
    button->setFont(EditorFonts::roboto(13, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, action);
    return button;
}

void DetailHeaderBar::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    applyKind();
}

void DetailHeaderBar::applyKind()
{
    const bool writer = m_kind == Kind::writer || m_kind == Kind::writerCompact;
    m_title->setVisible(writer);
    m_done->setVisible(writer);
    m_edit->setVisible(!writer);
    m_duplicate->setVisible(!writer);
    m_trash->setVisible(!writer);
    m_import->setVisible(!writer);
    m_writer->setVisible(true);
    // The narrower bars show symbols only; the writer's compact bar too.
    const Qt::ToolButtonStyle style = (m_kind == Kind::full || m_kind == Kind::writer) ? Qt::ToolButtonTextBesideIcon
                                      : m_kind == Kind::compact ? Qt::ToolButtonTextBesideIcon
                                                                : Qt::ToolButtonIconOnly;
    for (QToolButton* button : {m_back, m_edit, m_writer, m_duplicate, m_trash, m_export, m_import})
        button->setToolButtonStyle(style);
    m_duplicate->setToolButtonStyle(m_kind == Kind::full ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    m_trash->setToolButtonStyle(m_kind == Kind::full ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    m_done->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QPalette p = palette();
    const QColor text = AppTheme::libraryText();
    p.setColor(QPalette::Button, AppTheme::libraryCard());
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

void DetailHeaderBar::setEditing(bool editing)
{
    m_edit->setChecked(editing);
}

void DetailHeaderBar::setTitle(const QString& title)
{
    // Never written back into the field while it holds that text: setText would move the caret.
    if (m_title->text() != title)
        m_title->setText(title);
}
