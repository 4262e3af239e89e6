#include "settings/AboutQuillSteadView.h"

#include "app/AppTheme.h"
#include "app/L10n.h"
#include "backup_export/QuillLogo.h"
#include "platform/Clock.h"
#include "platform/ScreenFit.h"
#include "settings/AppInfo.h"
#include "settings/SettingsStyle.h"
#include "widgets/StyledLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Only sets the text, name, font and horizontal centring. Word wrap and fixed sizes are left to
// the callers.
QLabel* centredLabel(const QString& text, const QFont& font, const QString& name)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

QString AboutQuillSteadView::copyrightLine()
{
    // The year is read from the local clock each time this is called, so a view built after New
    // Year shows the new year.
    return QStringLiteral("© ") + QString::number(quill::Clock::nowLocal().date().year()) + QStringLiteral(" quillStead");
}

AboutQuillSteadView::AboutQuillSteadView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AboutQuillSteadView"));
    setFixedWidth(460);
    SettingsStyle::fillBackground(this, SettingsStyle::windowBackground());

    // On a screen lower than the window would be, it is capped like every window and its
    // content scrolls.
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* root = new QVBoxLayout(content);
    root->setContentsMargins(28, 28, 28, 28);
    root->setSpacing(18);

    // Drawing at the device pixel ratio keeps the logo sharp on scaled screens. A fitted 118×100
    // logo at ratio 2 becomes a 236×200-pixel pixmap that still shows at 118×100.
    const qreal dpr = devicePixelRatioF();
    // No logo is shown when QuillLogo gives no size or fails to draw. The column then starts with
    // the name.
    if (const std::optional<QSizeF> size = QuillLogo::size()) {
        // Fits into 118×118 keeping proportions: a 200×100 logo becomes 118×59.
        const QSizeF fitted = size->scaled(118, 118, Qt::KeepAspectRatio);
        QPixmap logo((fitted * dpr).toSize());
        logo.setDevicePixelRatio(dpr);
        // A new QPixmap's contents are undefined, so it is cleared to transparent before drawing.
        logo.fill(Qt::transparent);
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing);
        if (QuillLogo::draw(painter, QRectF(QPointF(0, 0), fitted))) {
            // Painting is finished before the pixmap goes to the label. On a failed draw, the
            // painter ends at scope exit and the pixmap is dropped.
            painter.end();
            auto* logoLabel = new QLabel;
            logoLabel->setObjectName(QStringLiteral("aboutLogo"));
            logoLabel->setPixmap(logo);
            auto* shadow = new QGraphicsDropShadowEffect(logoLabel);
            // 0.16 of 255 rounds to an alpha of 41.
            shadow->setColor(QColor(0, 0, 0, qRound(0.16 * 255)));
            shadow->setBlurRadius(20);
            shadow->setOffset(0, 4);
            logoLabel->setGraphicsEffect(shadow);
            root->addWidget(logoLabel, 0, Qt::AlignHCenter);
        }
    }

    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(4);
    QLabel* name =
        centredLabel(QStringLiteral("quillStead"), SettingsStyle::roboto(28, QFont::DemiBold), QStringLiteral("aboutName"));
    StyledLabel::setTextColor(name, AppTheme::accent());
    nameBlock->addWidget(name);
    QLabel* version = centredLabel(L10n::localizedFormat(QStringLiteral("Version %@"), AppInfo::versionText()),
                                   SettingsStyle::roboto(13), QStringLiteral("aboutVersion"));
    SettingsStyle::makeNote(version);
    // The font is set again after makeNote, so this 13-point font is the one that stands whatever
    // makeNote applies.
    version->setFont(SettingsStyle::roboto(13));
    nameBlock->addWidget(version);
    root->addLayout(nameBlock);

    auto* textBlock = new QVBoxLayout;
    textBlock->setSpacing(8);
    QLabel* description = centredLabel(L10n::localized(QStringLiteral("Eine Schreib- und Verwaltungsapp für Gedichte.")),
                                       SettingsStyle::roboto(14, QFont::Medium), QStringLiteral("aboutDescription"));
    description->setWordWrap(true);
    description->setFixedWidth(360);
    // The label is fixed to the height its wrapped text needs at 360 pixels, so the layout can
    // neither clip it nor stretch it.
    description->setFixedHeight(description->heightForWidth(360));
    textBlock->addWidget(description, 0, Qt::AlignHCenter);
    QLabel* note = centredLabel(
        L10n::localized(QStringLiteral("Deine Gedichte, Importe, Exporte und Sicherungen bleiben lokal auf deinem Linux-Rechner "
                                       "bzw. in den von dir gewählten Ordnern. Externe Reimdienste werden nur geöffnet, "
                                       "wenn du sie bewusst aufrufst.")),
        SettingsStyle::roboto(12), QStringLiteral("aboutNote"));
    SettingsStyle::makeNote(note);
    // Centring is set again after makeNote, so makeNote's styling cannot leave the note aligned
    // differently.
    note->setAlignment(Qt::AlignHCenter);
    note->setFixedWidth(360);
    // Wraps within the 360 and takes the full height it needs.
    note->setFixedHeight(note->heightForWidth(360));
    textBlock->addWidget(note, 0, Qt::AlignHCenter);
    root->addLayout(textBlock);

    QLabel* copyright = centredLabel(copyrightLine(), SettingsStyle::roboto(11), QStringLiteral("aboutCopyright"));
    SettingsStyle::makeNote(copyright);
    // As with the version, the 11-point font is set again after makeNote.
    copyright->setFont(SettingsStyle::roboto(11));
    root->addWidget(copyright);
    // The outer layout holds only the scrolled body, so on a low screen everything scrolls
    // together.
    outer->addWidget(ScreenFit::scrolledBody(content));
}
