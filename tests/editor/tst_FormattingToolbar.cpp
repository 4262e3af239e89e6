/*
 * Tests the formatting toolbar in its full, compact and minimal variants by clicking buttons or
 * triggering menu entries named by a slash-separated path. A Recorder supplies the toolbar's
 * actions and only records what is sent: rich-text commands, tool requests or rhyme lookups.
 * Data-driven rows pair a variant and path with the expected command or tool. The remaining tests
 * cover the rhyme menus and their link to the stored default provider, the focus policy of every
 * button, and the colour swatches' tooltips and outlines. init clears the stored rhyme default
 * before each test, so no value set by one test carries into another.
 */
#include "app/AppPreferences.h"
#include "app/AppTheme.h"
#include "editor/FormattingToolbar.h"
#include "editor/TextColorOption.h"
#include "platform/UserDefaults.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>

// Both types must be registered with the meta-type system so they can serve as QTest data columns
// and be read back with QFETCH.
Q_DECLARE_METATYPE(FormattingToolbar::Variant)
Q_DECLARE_METATYPE(RichTextCommand)

namespace {

// A toolbar whose actions are recorded instead of carried out.
struct Recorder {
    QList<RichTextCommand> commands;
    QStringList tools;
    QList<std::optional<RhymeProvider>> rhymes;

    // Every action captures this, so the Recorder must outlive any toolbar built with it; one
    // Recorder may serve several toolbars, and they all append to the same lists.
    FormattingToolbar::Actions actions()
    {
        FormattingToolbar::Actions a;
        a.send = [this](const RichTextCommand& c) { commands.append(c); };
        a.toggleFindReplace = [this] { tools << QStringLiteral("find"); };
        a.insertFooter = [this] { tools << QStringLiteral("footer"); };
        a.openImagePanel = [this] { tools << QStringLiteral("image"); };
        a.openRhymeSearch = [this](std::optional<RhymeProvider> p) { rhymes.append(p); };
        return a;
    }
};

// Returns the first action in this menu whose text matches exactly, or nullptr; submenus are not
// searched.
QAction* findItem(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// Runs "Label" (a button) or "Menu/Item" and "Menu/Submenu/Item" as a person would.
bool trigger(FormattingToolbar& bar, const QString& path)
{
    // The first part names a toolbar button and each later part a menu entry. For example,
    // "Weitere Werkzeuge/Bildgröße/Seitenbreite" opens the button's menu, finds "Bildgröße", goes
    // into its submenu and triggers "Seitenbreite".
    const QStringList parts = path.split(QLatin1Char('/'));
    QToolButton* button = bar.button(parts.first());
    if (!button)
        return false;
    // A single part means the button itself is the target, so it gets a real mouse click rather
    // than an action trigger.
    if (parts.size() == 1) {
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    QMenu* menu = button->menu();
    // If the button has no menu, or a middle entry has no submenu, menu becomes null, the loop
    // stops and the path counts as not found.
    for (int i = 1; menu && i < parts.size(); ++i) {
        QAction* item = findItem(menu, parts.at(i));
        if (!item)
            return false;
        if (i + 1 == parts.size()) {
            item->trigger();
            return true;
        }
        menu = item->menu();
    }
    return false;
}

QStringList titles(QMenu* menu)
{
    QStringList result;
    for (QAction* action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return result;
}

} // namespace

class tst_FormattingToolbar : public QObject {
    Q_OBJECT

private slots:
    void init();
    void commands_data();
    void commands();
    void tools_data();
    void tools();
    void rhymeMenus();
    void buttonsTakeTheFocusOnlyByTab();
    void swatchOutlines();
};

void tst_FormattingToolbar::init()
{
    // Removing the key lets every test start from the toolbar's own default rhyme provider.
    UserDefaults::remove(QStringLiteral("defaultRhymeProvider"));
}

void tst_FormattingToolbar::commands_data()
{
    using K = RichTextCommand::Kind;
    using V = FormattingToolbar::Variant;
    QTest::addColumn<V>("variant");
    QTest::addColumn<QString>("path");
    QTest::addColumn<RichTextCommand>("expected");

    // The rows show the same command reached by different paths per variant; for example
    // alignCenter is a button in full and compact but sits under "Textformatierung" in minimal.
    const auto simple = [](K kind) { return RichTextCommand::simple(kind); };
    QTest::newRow("full undo") << V::full << "Rückgängig" << simple(K::undo);
    QTest::newRow("full redo") << V::full << "Wiederholen" << simple(K::redo);
    QTest::newRow("full bold") << V::full << "Fett" << simple(K::bold);
    QTest::newRow("full italic") << V::full << "Kursiv" << simple(K::italic);
    QTest::newRow("full underline") << V::full << "Unterstrichen" << simple(K::underline);
    QTest::newRow("full smaller") << V::full << "Schrift kleiner" << simple(K::decreaseFontSize);
    QTest::newRow("full larger") << V::full << "Schrift größer" << simple(K::increaseFontSize);
    QTest::newRow("full left") << V::full << "Linksbündig" << simple(K::alignLeft);
    QTest::newRow("full centre") << V::full << "Zentriert" << simple(K::alignCenter);
    QTest::newRow("full right") << V::full << "Rechtsbündig" << simple(K::alignRight);
    QTest::newRow("full airy") << V::full << "Zeilen- und Absatzabstand/Luftig" << RichTextCommand::paragraphSpacing(9, 4);
    QTest::newRow("full gold swatch") << V::full << "Gold" << RichTextCommand::textColor(AppTheme::accentNSColor());
    // The standard swatch sends an invalid QColor, so the comparison expects a default-constructed
    // colour rather than a real one.
    QTest::newRow("full standard swatch") << V::full << "Standard" << RichTextCommand::textColor(QColor());
    QTest::newRow("full clear") << V::full << "Formatierung entfernen" << simple(K::clearFormatting);
    QTest::newRow("full spelling") << V::full << "Rechtschreibung prüfen" << simple(K::checkSpelling);
    QTest::newRow("full size") << V::full << "Bildgröße/Klein" << RichTextCommand::resizeSelectedImage(WriterImageSize::small);
    QTest::newRow("full caption") << V::full << "Bildunterschrift einfügen" << simple(K::insertCaption);
    QTest::newRow("full divider") << V::full << "Abschnittsmarke einfügen" << simple(K::insertDivider);
    QTest::newRow("compact centre") << V::compact << "Zentriert" << simple(K::alignCenter);
    QTest::newRow("compact larger") << V::compact << "Schrift größer" << simple(K::increaseFontSize);
    QTest::newRow("compact normal") << V::compact << "Zeilen- und Absatzabstand/Normal"
                                    << RichTextCommand::paragraphSpacing(5, 0);
    QTest::newRow("compact red") << V::compact << "Schriftfarbe/Rot" << RichTextCommand::textColor(QColor(255, 59, 48));
    // In compact and minimal the picture and divider entries live under "Weitere Werkzeuge", so
    // these rows also check that the menu nesting reaches them.
    QTest::newRow("compact page width") << V::compact << "Weitere Werkzeuge/Bildgröße/Seitenbreite"
                                        << RichTextCommand::resizeSelectedImage(WriterImageSize::pageWidth);
    QTest::newRow("compact divider") << V::compact << "Weitere Werkzeuge/Abschnittsmarke einfügen" << simple(K::insertDivider);
    QTest::newRow("minimal underline") << V::minimal << "Unterstrichen" << simple(K::underline);
    QTest::newRow("minimal centre") << V::minimal << "Textformatierung/Zentriert" << simple(K::alignCenter);
    QTest::newRow("minimal smaller") << V::minimal << "Textformatierung/Schrift kleiner" << simple(K::decreaseFontSize);
    QTest::newRow("minimal narrow") << V::minimal << "Textformatierung/Zeilen- und Absatzabstand/Eng"
                                    << RichTextCommand::paragraphSpacing(1, 0);
    QTest::newRow("minimal grey") << V::minimal << "Textformatierung/Schriftfarbe/Grau"
                                  << RichTextCommand::textColor(QColor(142, 142, 147));
    QTest::newRow("minimal medium") << V::minimal << "Weitere Werkzeuge/Bildgröße/Mittel"
                                    << RichTextCommand::resizeSelectedImage(WriterImageSize::medium);
    QTest::newRow("minimal caption") << V::minimal << "Weitere Werkzeuge/Bildunterschrift einfügen" << simple(K::insertCaption);
}

void tst_FormattingToolbar::commands()
{
    QFETCH(FormattingToolbar::Variant, variant);
    QFETCH(QString, path);
    QFETCH(RichTextCommand, expected);
    Recorder recorder;
    FormattingToolbar bar(variant, recorder.actions());
    // The path goes into the failure message, so a failing row names the entry it could not reach.
    QVERIFY2(trigger(bar, path), qPrintable(path));
    // Exactly one command must be sent; a second one from the same click would fail here.
    QCOMPARE(recorder.commands.size(), 1);
    const RichTextCommand& sent = recorder.commands.first();
    // The command is compared field by field, so a failure names the field that differs: kind,
    // colour, spacing values or image size.
    QCOMPARE(sent.kind, expected.kind);
    QCOMPARE(sent.color, expected.color);
    QCOMPARE(sent.line, expected.line);
    QCOMPARE(sent.after, expected.after);
    QCOMPARE(sent.imageSize, expected.imageSize);
    // A formatting entry must not also fire a tool callback.
    QVERIFY(recorder.tools.isEmpty());
}

void tst_FormattingToolbar::tools_data()
{
    using V = FormattingToolbar::Variant;
    QTest::addColumn<V>("variant");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("tool");
    QTest::newRow("full find") << V::full << "Suchen und ersetzen"
                               << "find";
    QTest::newRow("full footer") << V::full << "Standardabschluss einfügen"
                                 << "footer";
    QTest::newRow("full picture") << V::full << "Bild einfügen"
                                  << "image";
    QTest::newRow("compact find") << V::compact << "Weitere Werkzeuge/Suchen und ersetzen"
                                  << "find";
    QTest::newRow("compact picture") << V::compact << "Weitere Werkzeuge/Bild einfügen"
                                     << "image";
    QTest::newRow("minimal footer") << V::minimal << "Weitere Werkzeuge/Standardabschluss einfügen"
                                    << "footer";
    QTest::newRow("minimal find") << V::minimal << "Weitere Werkzeuge/Suchen und ersetzen"
                                  << "find";
}

void tst_FormattingToolbar::tools()
{
    QFETCH(FormattingToolbar::Variant, variant);
    QFETCH(QString, path);
    QFETCH(QString, tool);
    Recorder recorder;
    FormattingToolbar bar(variant, recorder.actions());
    QVERIFY(trigger(bar, path));
    // Exactly one tool request is expected, with no command sent alongside it.
    QCOMPARE(recorder.tools, QStringList{tool});
    QVERIFY(recorder.commands.isEmpty());
}

void tst_FormattingToolbar::rhymeMenus()
{
    // The default is set before the toolbar is built, so the first menu entry reads "Mit
    // Reim-o-mat suchen".
    UserDefaults::setValue(QStringLiteral("defaultRhymeProvider"), QStringLiteral("Reim-o-mat"));
    const QStringList entries{QStringLiteral("Mit Reim-o-mat suchen"), QStringLiteral("—"), QStringLiteral("Reimsuche"),
                              QStringLiteral("Was reimt sich auf?"), QStringLiteral("Reim-o-mat")};
    Recorder recorder;
    FormattingToolbar full(FormattingToolbar::Variant::full, recorder.actions());
    QToolButton* rhymes = full.button(QStringLiteral("Reime…"));
    QVERIFY(rhymes);
    QCOMPARE(rhymes->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(rhymes->toolTip(), QStringLiteral("Reime zum markierten Wort suchen"));
    QCOMPARE(titles(rhymes->menu()), entries);
    // A plain click records std::nullopt, which stands for the default service; the named menu
    // entry then records its own provider.
    QTest::mouseClick(rhymes, Qt::LeftButton); // the plain click: the default service
    QVERIFY(trigger(full, QStringLiteral("Reime…/Was reimt sich auf?")));
    QCOMPARE(recorder.rhymes, (QList<std::optional<RhymeProvider>>{std::nullopt, RhymeProvider::wasReimtSichAuf}));

    FormattingToolbar compact(FormattingToolbar::Variant::compact, recorder.actions());
    // The compact variant offers rhymes neither as a button nor inside "Weitere Werkzeuge".
    QVERIFY(!compact.button(QStringLiteral("Reime…")));
    QVERIFY(!findItem(compact.button(QStringLiteral("Weitere Werkzeuge"))->menu(), QStringLiteral("Reime…")));

    FormattingToolbar minimal(FormattingToolbar::Variant::minimal, recorder.actions());
    QMenu* tools = minimal.button(QStringLiteral("Weitere Werkzeuge"))->menu();
    QCOMPARE(
        titles(tools),
        (QStringList{QStringLiteral("Formatierung entfernen"), QStringLiteral("Rechtschreibung prüfen"),
                     QStringLiteral("Suchen und ersetzen"), QStringLiteral("Standardabschluss einfügen"), QStringLiteral("—"),
                     QStringLiteral("Bild einfügen"), QStringLiteral("Bildgröße"), QStringLiteral("Bildunterschrift einfügen"),
                     QStringLiteral("Abschnittsmarke einfügen"), QStringLiteral("—"), QStringLiteral("Reime…")}));
    // The first entry follows a default changed after the toolbar was built.
    UserDefaults::setValue(QStringLiteral("defaultRhymeProvider"), QStringLiteral("Reimsuche"));
    QMenu* submenu = findItem(tools, QStringLiteral("Reime…"))->menu();
    // aboutToShow is emitted by hand because the menu is never shown here; the handler rebuilds
    // the first entry from the changed default.
    emit submenu->aboutToShow();
    QCOMPARE(titles(submenu).first(), QStringLiteral("Mit Reimsuche suchen"));
    // The Recorder is shared by all three toolbars, so earlier rhyme calls are cleared before the
    // minimal toolbar's call is checked.
    recorder.rhymes.clear();
    QVERIFY(trigger(minimal, QStringLiteral("Weitere Werkzeuge/Reime…/Reim-o-mat")));
    QCOMPARE(recorder.rhymes, (QList<std::optional<RhymeProvider>>{RhymeProvider::reimOMat}));
}

void tst_FormattingToolbar::buttonsTakeTheFocusOnlyByTab()
{
    Recorder recorder;
    for (auto variant :
         {FormattingToolbar::Variant::full, FormattingToolbar::Variant::compact, FormattingToolbar::Variant::minimal}) {
        FormattingToolbar bar(variant, recorder.actions());
        // Every QToolButton child of the toolbar is checked, in each of the three variants.
        const QList<QToolButton*> buttons = bar.findChildren<QToolButton*>();
        QVERIFY(!buttons.isEmpty());
        for (QToolButton* button : buttons)
            QCOMPARE(button->focusPolicy(), Qt::TabFocus);
    }
}

void tst_FormattingToolbar::swatchOutlines()
{
    Recorder recorder;
    FormattingToolbar bar(FormattingToolbar::Variant::full, recorder.actions());
    // Each swatch button is found by its German colour name, and its tooltip must show the same
    // name.
    for (const char* title : {"Standard", "Gold", "Grau", "Rot", "Blau", "Grün"}) {
        QToolButton* swatch = bar.button(QString::fromUtf8(title));
        QVERIFY2(swatch, title);
        QCOMPARE(swatch->toolTip(), QString::fromUtf8(title));
    }
    // The standard and secondary outlines are checked only for opacity 0.75; the other four
    // options must use white at 0.35 opacity.
    QCOMPARE(TextColorOptions::swatchOutline(TextColorOption::standard).alphaF(), 0.75f);
    QCOMPARE(TextColorOptions::swatchOutline(TextColorOption::secondary).alphaF(), 0.75f);
    for (auto light : {TextColorOption::accent, TextColorOption::red, TextColorOption::blue, TextColorOption::green})
        QCOMPARE(TextColorOptions::swatchOutline(light), QColor::fromRgbF(1, 1, 1, 0.35f));
}

QTEST_MAIN(tst_FormattingToolbar)
#include "tst_FormattingToolbar.moc"
