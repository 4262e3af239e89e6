/*
 * Maps the symbol names the windows use to icon theme names through one static table, and builds
 * icons and one-colour pixmaps from them. icon() first sets up the theme search once per process,
 * then looks the symbol up in the table. A symbol the table does not know, or whose name the theme
 * lacks, gets the bundled fallback icon. pixmap() renders that icon at the screen's device pixel
 * ratio and repaints its shape in a single colour, and tintedIcon() wraps that pixmap in an icon.
 * themeName() and knownSymbols() only read the table and never touch the theme.
 */
#include "platform/SymbolIcons.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>

namespace {

// Built on the first call as a function-local static, so C++ initialises it once even when several
// threads call it first. Several symbols share one theme name, for example both "checkmark.seal"
// forms and both "mic" forms.
const QHash<QString, QString>& table()
{
    // A hash keeps no order, so the order of the entries here has no effect; knownSymbols() sorts
    // the keys itself.
    static const QHash<QString, QString> map{
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("view-fullscreen-symbolic")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("arrow.uturn.forward"), QStringLiteral("edit-redo-symbolic")},
        {QStringLiteral("book.closed.fill"), QStringLiteral("user-bookmarks-symbolic")},
        {QStringLiteral("books.vertical"), QStringLiteral("folder-documents-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("calendar.badge.exclamationmark"), QStringLiteral("appointment-missed-symbolic")},
        {QStringLiteral("chart.bar.xaxis"), QStringLiteral("x-office-spreadsheet-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("bold"), QStringLiteral("format-text-bold-symbolic")},
        {QStringLiteral("italic"), QStringLiteral("format-text-italic-symbolic")},
        {QStringLiteral("underline"), QStringLiteral("format-text-underline-symbolic")},
        {QStringLiteral("paintbrush"), QStringLiteral("applications-graphics-symbolic")},
        {QStringLiteral("printer"), QStringLiteral("printer-symbolic")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("emblem-default-symbolic")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("emblem-default-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down-symbolic")},
        {QStringLiteral("chevron.down.circle"), QStringLiteral("go-down-symbolic")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up-symbolic")},
        {QStringLiteral("curlybraces"), QStringLiteral("format-text-plaintext-symbolic")},
        {QStringLiteral("doc"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("doc.badge.ellipsis"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("doc.badge.gearshape"), QStringLiteral("document-properties-symbolic")},
        {QStringLiteral("doc.badge.plus"), QStringLiteral("document-new-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("format-text-plaintext-symbolic")},
        {QStringLiteral("doc.richtext"), QStringLiteral("format-text-rich-symbolic")},
        {QStringLiteral("doc.text"), QStringLiteral("x-office-document-symbolic")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("system-search-symbolic")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more-symbolic")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("externaldrive.badge.checkmark"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-conceal-symbolic")},
        {QStringLiteral("finder"), QStringLiteral("folder-open-symbolic")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("iphone.and.arrow.forward"), QStringLiteral("phone-symbolic")},
        {QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("view-sort-descending-symbolic")},
        {QStringLiteral("line.horizontal.3"), QStringLiteral("open-menu-symbolic")},
        {QStringLiteral("list.bullet.clipboard"), QStringLiteral("view-list-bullet-symbolic")},
        {QStringLiteral("lock.shield"), QStringLiteral("channel-secure-symbolic")},
        {QStringLiteral("macbook"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("mic"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("note.text"), QStringLiteral("accessories-text-editor-symbolic")},
        {QStringLiteral("paintpalette"), QStringLiteral("color-select-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("pencil.circle.fill"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("photo.badge.plus"), QStringLiteral("insert-image-symbolic")},
        {QStringLiteral("photo.on.rectangle"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("quote.bubble"), QStringLiteral("insert-text-symbolic")},
        {QStringLiteral("rectangle.expand.vertical"), QStringLiteral("view-continuous-symbolic")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("preferences-other-symbolic")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send-symbolic")},
        {QStringLiteral("square.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("tablecells"), QStringLiteral("x-office-spreadsheet-symbolic")},
        {QStringLiteral("tag"), QStringLiteral("bookmark-new-symbolic")},
        {QStringLiteral("text.aligncenter"), QStringLiteral("format-justify-center-symbolic")},
        {QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left-symbolic")},
        {QStringLiteral("text.alignright"), QStringLiteral("format-justify-right-symbolic")},
        {QStringLiteral("text.below.photo"), QStringLiteral("insert-image-symbolic")},
        {QStringLiteral("textformat"), QStringLiteral("font-select-symbolic")},
        {QStringLiteral("textformat.size.larger"), QStringLiteral("zoom-in-symbolic")},
        {QStringLiteral("textformat.size.smaller"), QStringLiteral("zoom-out-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("trash.slash"), QStringLiteral("edit-delete-symbolic")},
        {QStringLiteral("tray.full"), QStringLiteral("mail-attachment-symbolic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear-symbolic")},
    };
    // The reference stays valid until the process exits, because the map is static.
    return map;
}

// The static flag runs the lambda exactly once per process; later calls only pass the
// initialisation check. It must run before QIcon::hasThemeIcon, because the search paths and the
// theme name decide what that call finds.
void ensureTheme()
{
    static const bool done = [] {
        // Without a desktop platform theme (offscreen, minimal window managers) Qt searches
        // only its resources: add the system's icon folders and take the Adwaita theme.
        QStringList paths = QIcon::themeSearchPaths();
        // Lists every existing "icons" folder among the generic data locations, most important
        // first.
        const QStringList systemPaths = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                                  QStandardPaths::LocateDirectory);
        // The system folders are appended after Qt's own paths, so those keep priority. The
        // contains() check skips a folder the platform theme has already listed.
        for (const QString& path : systemPaths) {
            if (!paths.contains(path))
                paths.append(path);
        }
        QIcon::setThemeSearchPaths(paths);
        // A theme the desktop chose is kept; only no theme, or the bare fallback theme "hicolor",
        // is replaced by Adwaita.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    // The flag exists only to trigger the one-time initialisation; this line keeps the compiler
    // from warning that it is never read.
    Q_UNUSED(done);
}

} // namespace

namespace SymbolIcons {

// QHash::value gives an empty QString for an absent key; no theme setup happens here.
QString themeName(const QString& symbolName)
{
    return table().value(symbolName);
}

QStringList knownSymbols()
{
    // keys() comes back in hash order, which can differ between runs, so sorting gives a stable
    // list. The sort is case-sensitive.
    QStringList names = table().keys();
    names.sort();
    return names;
}

QIcon icon(const QString& symbolName)
{
    // This runs before the lookup so that hasThemeIcon below searches the system folders and the
    // chosen theme.
    ensureTheme();
    const QString name = themeName(symbolName);
    // The empty check keeps a symbol the table does not know from asking the theme for an empty
    // name.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return QIcon(QStringLiteral(":/icons/symbol-fallback.svg"));
}

QPixmap pixmap(const QString& symbolName, int size, const QColor& color)
{
    // With no QGuiApplication the ratio falls back to 1.0. For example, size 16 at a ratio of 2
    // asks for a 16×16 logical pixmap of about 32×32 physical pixels.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap source = icon(symbolName).pixmap(QSize(size, size), dpr);
    // A null pixmap, for instance at size 0, is returned as is, because painting into it would
    // fail.
    if (source.isNull())
        return source;
    // The copy gets the same physical size and ratio, so it draws at the same logical size as the
    // source.
    QPixmap tinted(source.size());
    tinted.setDevicePixelRatio(source.devicePixelRatio());
    // A new QPixmap's content is undefined, so it is cleared first; otherwise stray pixels would
    // show through outside the shape.
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, source);
    // SourceIn paints the colour only where the drawn icon has alpha and keeps that alpha. The
    // result is the icon's shape, with its soft edges, in one colour; a translucent colour also
    // lowers the shape's opacity.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    // The painter is ended before the pixmap is returned, so it is no longer painting on it when
    // it is copied out.
    painter.end();
    return tinted;
}

// The icon holds a single pixmap made at the default size of 16 (from the header); the icon scales
// that pixmap when it is drawn at other sizes.
QIcon tintedIcon(const QString& symbolName, const QColor& color, int size)
{
    QIcon result;
    result.addPixmap(pixmap(symbolName, size, color));
    return result;
}

} // namespace SymbolIcons
