/*
 * Tests RtfReader on RTF from fixtures and inline bytes. It covers the paragraphs and runs the
 * reader builds, colours from the plain and expanded colour tables, code-page decoding, face names
 * split into family and traits, and pictures taken from a flat RTFD package. It also covers input
 * that must be refused and odd input that must still be read. Readable results are checked through
 * describeRichText, toPlainText and picturesOf, and refused input must make read return a null
 * document.
 */
#include "platform/FlatRtfd.h"
#include "platform/RichTextFormat.h"
#include "platform/RtfReader.h"
#include "support/RichTextTesting.h"

#include <QImage>
#include <QPixmap>
#include <QStringDecoder>
#include <QTextBlock>
#include <QtTest>

class tst_RtfReader : public QObject {
    Q_OBJECT

private slots:
    void readsTheRtfOfThePlatform()
    {
        const std::unique_ptr<QTextDocument> document = RtfReader::read(richTextFixture(QStringLiteral("cocoa-text.rtf")));
        QVERIFY(document);
        // Every paragraph in the fixture has zero indents, so this suffix is shared by all
        // paragraph lines.
        const QString noIndents = QStringLiteral(" indents=0/0/0");
        // Each paragraph line is followed by the lines of its runs, indented by two blanks; fg and
        // bg show - when no colour is set.
        const QStringList expected{
            QStringLiteral("paragraph natural before=0 after=0 multiple=0 spacing=0") + noIndents,
            QStringLiteral("  \"Grüße € €\U0001F600\" font=Helvetica size=12 fg=- bg=-"),
            QStringLiteral("paragraph center before=6 after=12 multiple=1.5 spacing=6") + noIndents,
            QStringLiteral("  \"Titel\" font=Helvetica size=14.1 bold fg=#ffff0000 bg=-"),
            QStringLiteral("paragraph right before=0 after=0 multiple=0 spacing=0") + noIndents,
            QStringLiteral("  \"kursiv \" font=Times New Roman size=12 italic fg=#ff808080 bg=#ffff0000"),
            QStringLiteral("  \"unter\" font=Times New Roman size=12 underline fg=#ff808080 bg=-"),
            QStringLiteral("  \" \" font=Times New Roman size=12 fg=#ff808080 bg=-"),
            QStringLiteral("  \"durch\" font=Times New Roman size=12 strike fg=#ff808080 bg=-"),
            QStringLiteral("paragraph natural before=0 after=0 multiple=0 spacing=0") + noIndents,
            // A named colour (\cname textColor) is the default text colour, not its plain-table entry.
            QStringLiteral("  \"neue\u2028Zeile\" font=Helvetica Neue size=12 bold italic fg=- bg=-"),
            QStringLiteral("paragraph left before=0 after=0 multiple=0 spacing=0") + noIndents,
            QStringLiteral("  \"links\" font=Helvetica size=12 fg=- bg=-"),
            QStringLiteral("paragraph justified before=0 after=0 multiple=0 spacing=0") + noIndents,
            QStringLiteral("  \"voll\" font=Helvetica size=12 fg=- bg=-"),
        };
        QCOMPARE(describeRichText(*document), expected);
    }

    void readsExpandedColours_data()
    {
        QTest::addColumn<QByteArray>("colourWords");
        QTest::addColumn<QString>("foreground");
        // Entry 2 is the textColor name in the expanded table, so the run gets no foreground at
        // all.
        QTest::newRow("named colour is the default colour") << QByteArray("\\cf2 ") << QString();
        QTest::newRow("named background is no background") << QByteArray("\\cb2 ") << QString();
        // Entry 1 is red in the plain table, but the expanded table gives it an sRGB entry; that
        // entry decides, and #0000ff is expected.
        QTest::newRow("sRGB entry wins over the plain table") << QByteArray("\\cf1 ") << QStringLiteral("#0000ff");
        // Entry 3 is empty in the expanded table, so the plain entry 16/32/48 is used, giving
        // #102030.
        QTest::newRow("empty expanded entry falls back") << QByteArray("\\cf3 ") << QStringLiteral("#102030");
    }

    void readsExpandedColours()
    {
        QFETCH(QByteArray, colourWords);
        QFETCH(QString, foreground);
        // The plain table begins with an empty entry 0, so cf1 to cf3 index the red, black and
        // 16/32/48 entries.
        const QByteArray rtf = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue0;\\red16\\green32\\blue48;}"
                               "{\\*\\expandedcolortbl;\\cssrgb\\c0\\c0\\c100000;\\cname textColor;;}"
            + colourWords + "Text}";
        const std::unique_ptr<QTextDocument> document = RtfReader::read(rtf);
        QVERIFY(document);
        const QTextCharFormat format = document->begin().begin().fragment().charFormat();
        const bool background = colourWords.contains("cb");
        const QColor colour = background ? format.background().color() : format.foreground().color();
        const bool hasColour =
            background ? format.hasProperty(QTextFormat::BackgroundBrush) : format.hasProperty(QTextFormat::ForegroundBrush);
        QCOMPARE(hasColour ? colour.name() : QString(), foreground);
    }

    void readsMacRoman()
    {
        const std::unique_ptr<QTextDocument> document = RtfReader::read(richTextFixture(QStringLiteral("mac-roman.rtf")));
        QVERIFY(document);
        QCOMPARE(document->toPlainText(), QStringLiteral("Grüße “Zitat” €"));
    }

    void codePageTablesAgreeWithTheSystem_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("systemName");
        QTest::newRow("Windows-1252") << 1252 << QByteArray("windows-1252");
        QTest::newRow("Mac Roman") << 10000 << QByteArray("macintosh");
        QTest::newRow("Windows-1251 (through the system)") << 1251 << QByteArray("windows-1251");
    }

    void codePageTablesAgreeWithTheSystem()
    {
        QFETCH(int, codePage);
        QFETCH(QByteArray, systemName);
        // The system converter named by systemName is the reference, and the row is skipped when
        // the system lacks it.
        QStringDecoder decoder(systemName.constData());
        if (!decoder.isValid())
            QSKIP("the system has no converter for this code page");
        // Only bytes 0x20 to 0xFF are compared; control bytes below that range are left out.
        for (int byte = 0x20; byte <= 0xFF; ++byte) {
            const QByteArray bytes(1, char(byte));
            // A fresh decoder for each byte keeps state from one byte from reaching the next.
            const QString system = QStringDecoder(systemName.constData()).decode(bytes);
            if (system == QString(QChar::ReplacementCharacter) || system.isEmpty())
                continue; // undefined in the system's table
            // decodeCodePage must give the same text as the system for every byte the system
            // defines.
            QCOMPARE(RtfReader::decodeCodePage(bytes, codePage), system);
        }
    }

    void readsFaceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("family") << "Helvetica"
                                << "Helvetica" << false << false;
        QTest::newRow("bold face") << "Helvetica-Bold"
                                   << "Helvetica" << true << false;
        QTest::newRow("oblique face") << "Helvetica-Oblique"
                                      << "Helvetica" << false << true;
        QTest::newRow("bold oblique") << "Helvetica-BoldOblique"
                                      << "Helvetica" << true << true;
        // The PS and MT suffixes are dropped, and the run-together family gets blanks between its
        // words.
        QTest::newRow("PS and MT suffixes") << "TimesNewRomanPSMT"
                                            << "Times New Roman" << false << false;
        QTest::newRow("suffixes with traits") << "TimesNewRomanPS-BoldItalicMT"
                                              << "Times New Roman" << true << true;
        QTest::newRow("MT only") << "ArialMT"
                                 << "Arial" << false << false;
        // Light and DemiBold leave bold off; only Bold and Heavy turn it on in these rows.
        QTest::newRow("light is not bold") << "HelveticaNeue-Light"
                                           << "Helvetica Neue" << false << false;
        QTest::newRow("demibold is not bold") << "AvenirNext-DemiBold"
                                              << "Avenir Next" << false << false;
        QTest::newRow("heavy is bold") << "AvenirNext-Heavy"
                                       << "Avenir Next" << true << false;
        QTest::newRow("roman") << "Palatino-Roman"
                               << "Palatino" << false << false;
        // It counts as italic, while the family stays MinionPro as written.
        QTest::newRow("short italic") << "MinionPro-It"
                                      << "MinionPro" << false << true;
        QTest::newRow("family name with blanks") << "Times New Roman"
                                                 << "Times New Roman" << false << false;
        // Names with blanks, a leading dot, or a part after the dash that is no style are kept
        // whole as the family.
        QTest::newRow("hyphen inside a family name") << "Noto Sans-Bold"
                                                     << "Noto Sans-Bold" << false << false;
        QTest::newRow("system font") << ".AppleSystemUIFont"
                                     << ".AppleSystemUIFont" << false << false;
        QTest::newRow("generic family with a dash") << "sans-serif"
                                                    << "sans-serif" << false << false;
        QTest::newRow("family with a dash") << "Noto-Sans"
                                            << "Noto-Sans" << false << false;
        QTest::newRow("dash before no style") << "Fira-Code-Retina"
                                              << "Fira-Code-Retina" << false << false;
        // A trait and the MT suffix combine: Arial-BoldMT gives Arial, bold.
        QTest::newRow("bold MT face") << "Arial-BoldMT"
                                      << "Arial" << true << false;
    }

    void readsFaceNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        const RtfReader::Face face = RtfReader::faceOf(name);
        QCOMPARE(face.family, family);
        QCOMPARE(face.bold, bold);
        QCOMPARE(face.italic, italic);
    }

    void readsAttachmentsFromThePackage()
    {
        const std::optional<FlatRtfd> package = FlatRtfd::read(richTextFixture(QStringLiteral("pictures.rtfd")));
        QVERIFY(package);
        // The package is passed along with its RTF so that the reader can find attachment bytes by
        // name.
        const std::unique_ptr<QTextDocument> document = RtfReader::read(package->rtf, &*package);
        QVERIFY(document);
        // The attachment the package lacks is left out, with its character.
        QCOMPARE(document->toPlainText(), QStringLiteral("\uFFFC\nFoto: \uFFFC Scan: \uFFFC fehlt: Ende"));
        QCOMPARE(RichTextFormat::alignment(document->begin().blockFormat()), RichTextFormat::Alignment::center);

        const QList<RichTextFormat::Picture> pictures = picturesOf(*document);
        QCOMPARE(pictures.size(), 3);
        const struct {
            const char* name;
            const char* fixture;
            const char* type;
            QSizeF size; // from the twips of \width and \height
        } expected[] = {
            {"Pasted Graphic.png", "dpi144.png", "public.png", QSizeF(100, 50)},
            {"Foto 1.jpg", "photo.jpg", "public.jpeg", QSizeF(24, 12)},
            {"scan.tiff", "scan.tiff", "public.tiff", QSizeF(8, 4)},
        };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pictures[i].fileName, QString::fromUtf8(expected[i].name));
            QCOMPARE(pictures[i].data, richTextFixture(QString::fromLatin1(expected[i].fixture)));
            QCOMPARE(pictures[i].typeIdentifier, QString::fromLatin1(expected[i].type));
            // Each picture keeps its file name, its exact bytes, its type identifier and its
            // display size.
            QCOMPARE(pictures[i].displaySize, expected[i].size);
        }
    }

    void picturesShowFromTheirBytes()
    {
        const std::optional<FlatRtfd> package = FlatRtfd::read(richTextFixture(QStringLiteral("pictures.rtfd")));
        const std::unique_ptr<QTextDocument> document = RtfReader::read(package->rtf, &*package);
        QVERIFY(document);
        const QTextImageFormat format = document->begin().begin().fragment().charFormat().toImageFormat();
        QVERIFY(format.isValid());
        // The image format's name serves as a resource URL that the document answers with a pixmap
        // of the picture bytes; dpi144.png gives 40 x 20.
        const QVariant image = document->resource(QTextDocument::ImageResource, QUrl(format.name()));
        QCOMPARE(image.value<QPixmap>().size(), QSize(40, 20));
    }

    void keepsPicturesItCannotShow()
    {
        // An in-memory package whose only attachment holds bytes the reader is not expected to
        // show as an image.
        FlatRtfd package;
        package.rtf = "{\\rtf1{{\\NeXTGraphic Foto.heic \\width200 \\height100}\xac}}";
        package.attachments = {{QStringLiteral("Foto.heic"),
                                QByteArray("\0\0\0\x18"
                                           "ftypheic",
                                           12)}};
        const std::unique_ptr<QTextDocument> document = RtfReader::read(package.rtf, &package);
        QVERIFY(document);
        const QList<RichTextFormat::Picture> pictures = picturesOf(*document);
        QCOMPARE(pictures.size(), 1);
        // The bytes are kept exactly as they were, even though they cannot be shown.
        QCOMPARE(pictures[0].data, package.attachments[0].data);
        // The RTF's \width200 and \height100 are twips, 20 to a point, which gives 10 x 5.
        QCOMPARE(pictures[0].displaySize, QSizeF(10, 5));
    }

    void rejectsWhatIsNoRtf_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("empty") << QByteArray();
        // Text before the {\rtf1 header makes the input no RTF.
        QTest::newRow("no header") << QByteArray("Hallo {\\rtf1 x}");
        QTest::newRow("group left open") << QByteArray("{\\rtf1 {\\b fett} weiter");
        QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 x\\");
        QTest::newRow("cut inside a skipped group") << QByteArray("{\\rtf1 {\\*\\foo {bar}");
        // Nesting 100,000 groups deep must be refused rather than followed.
        QTest::newRow("100,000 nested groups")
            << QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}";
        // A \bin length longer than the input that remains must fail instead of reading past the
        // end.
        QTest::newRow("\\bin beyond the end") << QByteArray("{\\rtf1 a\\bin2000000000 b}");
        QTest::newRow("\\bin beyond the end in a skipped group") << QByteArray("{\\rtf1 {\\*\\x\\bin99999999 }}");
    }

    void rejectsWhatIsNoRtf()
    {
        QFETCH(QByteArray, rtf);
        QVERIFY(!RtfReader::read(rtf));
    }

    void readsOddButReadableRtf_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        // Anything after the root group closes is ignored.
        QTest::newRow("text after the root group") << QByteArray("{\\rtf1 a}}}garbage{") << "a";
        // The same nesting depth is accepted inside a \* group that is skipped.
        QTest::newRow("deep nesting in a skipped group")
            << QByteArray("{\\rtf1 {\\*\\foo ") + QByteArray(100000, '{') + QByteArray(100000, '}') + "}x}"
            << "x";
        QTest::newRow("fallback characters after \\u") << QByteArray("{\\rtf1\\uc1\\u8364 ?x\\uc2\\u8364\\'80\\'80y}") << "€x€y";
        // A high surrogate with no low surrogate after it becomes U+FFFD.
        QTest::newRow("lone surrogate") << QByteArray("{\\rtf1\\uc0\\u55357 x}") << "\uFFFDx";
        QTest::newRow("\\u beyond 16 bits and huge numbers")
            << QByteArray("{\\rtf1\\uc0\\u128512 \\u99999999999 \\fs999999999999 x}") << "\U0001F600x";
        // A \' with non-hex digits is dropped, and the letters zz stay as text.
        QTest::newRow("bad hex") << QByteArray("{\\rtf1 a\\'zzb}") << "azzb";
        QTest::newRow("line feed as \\u") << QByteArray("{\\rtf1 a\\uc0\\u10 b}") << "a\nb";
        // Code-page byte 0x0f is dropped, while 0x0a becomes a line break.
        QTest::newRow("control characters as code page bytes") << QByteArray("{\\rtf1 a\\'0fb\\'0ac}") << "ab\nc";
        // U+FFFC with no attachment behind it is left out.
        QTest::newRow("object character without attachment") << QByteArray("{\\rtf1 a\\uc0\\u65532 b}") << "ab";
        // The blank ends the control word, and then the three bytes }{} are skipped as data, so
        // their braces do not count as groups.
        QTest::newRow("\\bin data skipped") << QByteArray("{\\rtf1 a\\bin3 }{}b}") << "ab";
        // A control word of 5,000 letters is skipped as one word, ended by the blank after it.
        QTest::newRow("very long control word") << QByteArray("{\\rtf1 a\\") + QByteArray(5000, 'x') + " b}"
                                                << "ab";
        // Without a package, the picture group adds nothing to the text.
        QTest::newRow("attachment without package") << QByteArray("{\\rtf1 a{{\\NeXTGraphic x.png}\xac}b}") << "ab";
    }

    void readsOddButReadableRtf()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        const std::unique_ptr<QTextDocument> document = RtfReader::read(rtf);
        QVERIFY(document);
        QCOMPARE(document->toPlainText(), text);
    }
};

QTEST_MAIN(tst_RtfReader)
#include "tst_RtfReader.moc"
