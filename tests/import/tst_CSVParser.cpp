/*
 * Tests CSVParser through Qt Test data-driven slots: decoding bytes to text, finding the first
 * line and the delimiter, splitting text into rows with and without quote handling, and readTable,
 * which combines detection and parsing with a fall-back split. Each *_data slot adds named rows of
 * inputs and expected results, and the matching slot fetches one row per run and compares. The
 * spreadsheet and spectrum cases read fixture files under QUILL_TEST_DATA, decode them, and
 * compare the table with a fixed expectation or with the suite's JSON. A fixture that cannot be
 * opened ends the whole run through qFatal, not just the one test.
 */
#include "import/CSVParser.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "CSVFixtures.h"

using Rows = CSVParser::Rows;

namespace {

// Takes an explicit size so embedded zero bytes survive; the plain const char* constructor would
// stop at the first zero byte and lose the UTF-16 test data.
QByteArray bytes(const char* data, qsizetype size)
{
    return QByteArray(data, size);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // qFatal aborts the process instead of failing one row, so a missing fixture stops every later
    // test too.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

} // namespace

class CSVParserTest : public QObject {
    Q_OBJECT
private slots:
    void decodeText_data();
    void decodeText();
    void firstLineAndDelimiter_data();
    void firstLineAndDelimiter();
    void parseCSV_data();
    void parseCSV();
    void parseCSVSimple_data();
    void parseCSVSimple();
    void headerOnlyGivesOneRow();
    void spreadsheetFiles_data();
    void spreadsheetFiles();
    void spectrum_data();
    void spectrum();
};

// The expected texts fix the decoder's order: a byte-order mark is kept as U+FEFF; zero bytes
// without a mark try UTF-16 little-endian first and then big-endian; then strict UTF-8; then UTF-8
// with replacements when at least one well-formed multi-byte sequence is present; otherwise
// windows-1252.
void CSVParserTest::decodeText_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("text");

    QTest::newRow("utf-16 le with mark keeps the mark") << bytes("\xFF\xFE"
                                                                 "A\0\xE4\0",
                                                                 6)
                                                        << QStringLiteral("\uFEFFAä");
    QTest::newRow("utf-16 be with mark") << bytes("\xFE\xFF\0A\0\xE4", 6) << QStringLiteral("\uFEFFAä");
    QTest::newRow("utf-8 with mark keeps the mark") << QByteArray("\xEF\xBB\xBF"
                                                                  "A\xC3\xA4")
                                                    << QStringLiteral("\uFEFFAä");
    QTest::newRow("utf-16 le by zero bytes") << bytes("A\0;\0\xE4\0", 6) << QStringLiteral("A;ä");
    // Both halves are valid little-endian code units, so that reading wins: bytes 00 41 become
    // U+4100 and 00 3B become U+3B00.
    QTest::newRow("utf-16 be without mark is read as le first") << bytes("\0A\0;", 4) << QString::fromUtf16(u"\u4100\u3B00");
    // Three bytes cannot be UTF-16, so the UTF-8 path keeps the zero byte as U+0000.
    QTest::newRow("odd length with zero byte goes on to utf-8") << bytes("A\0B", 3) << QString::fromUtf16(u"A\0B", 3);
    QTest::newRow("utf-16 pair kept") << bytes("\xFF\xFE\x3C\xD8\x19\xDF", 6) << QStringLiteral("\uFEFF🌙");
    // Read little-endian this is U+D800 followed by U+0041, an unpaired surrogate, so the expected
    // text is the big-endian reading U+00D8 U+4100.
    QTest::newRow("unpaired surrogate fails utf-16 le") << bytes("\x00\xD8\x41\x00", 4) << QString::fromUtf16(u"\u00D8\u4100");
    QTest::newRow("strict utf-8") << QByteArray("Gr\xC3\xBC\xC3\x9F \xE2\x80\x9EZ\xE2\x80\x9C") << QStringLiteral("Grüß „Z“");
    QTest::newRow("windows-1252") << QByteArray("M\xE4rchen \x80 \x84Zitat\x93 \xDF \x96")
                                  << QStringLiteral("Märchen € „Zitat“ ß –");
    // Bytes that windows-1252 leaves unassigned map to the C1 control of the same value.
    QTest::newRow("windows-1252 unassigned bytes")
        << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("utf-8 with a stray byte is repaired")
        << QByteArray("Gr\xC3\xBC\xC3\x9F \xE4") << QStringLiteral("Grüß \uFFFD");
    // Without any well-formed multi-byte sequence there is nothing to repair, so the bytes are
    // read as windows-1252.
    QTest::newRow("overlong sequence is no utf-8") << QByteArray("\xC0\xAF") << QStringLiteral("À¯");
    QTest::newRow("encoded surrogate is no utf-8") << QByteArray("\xED\xA0\x80") << QStringLiteral("í\u00A0€");
    // The mark alone does not decide: three bytes cannot be UTF-16, and the text falls through to
    // windows-1252.
    QTest::newRow("utf-16 mark with odd length falls through") << QByteArray("\xFF\xFE"
                                                                             "A")
                                                               << QStringLiteral("ÿþA");
    QTest::newRow("two marks both kept") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                       "A")
                                         << QStringLiteral("\uFEFF\uFEFFA");
    QTest::newRow("mark kept through the repair") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                "\xC3\xA4\xE4")
                                                  << QStringLiteral("\uFEFF\uFEFFä\uFFFD");
    // One replacement per maximal ill-formed subsequence (the "ä" keeps these files UTF-8).
    QTest::newRow("cut-off sequence is one replacement") << QByteArray("\xC3\xA4\xE2\x82x") << QStringLiteral("ä\uFFFDx");
    QTest::newRow("cut off at the end") << QByteArray("\xC3\xA4\xF0\x9F\x8C") << QStringLiteral("ä\uFFFD");
    QTest::newRow("overlong lead and continuation") << QByteArray("\xC3\xA4\xC0\xAF") << QStringLiteral("ä\uFFFD\uFFFD");
    // ED may only be followed by 80 to 9F, so ED, A0 and 80 each start a separate ill-formed part:
    // three replacements.
    QTest::newRow("encoded surrogate") << QByteArray("\xC3\xA4\xED\xA0\x80") << QStringLiteral("ä\uFFFD\uFFFD\uFFFD");
    // F4 only allows 80 to 8F next, so all four bytes are replaced one by one.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xC3\xA4\xF4\x90\x80\x80") << QStringLiteral("ä\uFFFD\uFFFD\uFFFD\uFFFD");
    QTest::newRow("Unicode's example") << QByteArray("\xC3\xA4"
                                                     "a\xF1\x80\x80\xE1\x80\xC2"
                                                     "b\x80"
                                                     "c\x80\xBF"
                                                     "d")
                                       << QStringLiteral("äa\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd");
    QTest::newRow("four-byte sequence kept beside a broken one")
        << QByteArray("\xF0\x9F\x8C\x99\xFF") << QStringLiteral("🌙\uFFFD");
    // Empty input gives an empty QString, not a replacement or a mark.
    QTest::newRow("empty") << QByteArray() << QString();
}

void CSVParserTest::decodeText()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    QCOMPARE(CSVParser::decodeText(input), text);
}

// Only the first line is counted; the candidate with the most hits wins, ties and zero hits give a
// semicolon, and quote characters are not respected, so delimiters inside quotes count.
void CSVParserTest::firstLineAndDelimiter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("delimiter");

    QTest::newRow("comma and semicolon tie") << "a,b;c\nx,y,z,w"
                                             << "a,b;c"
                                             << ";";
    QTest::newRow("more commas") << "a,b,c;d"
                                 << "a,b,c;d"
                                 << ",";
    QTest::newRow("two tabs beat one semicolon") << "a\tb\tc;d"
                                                 << "a\tb\tc;d"
                                                 << "\t";
    QTest::newRow("quotes not considered") << "\"a;b;c\",d"
                                           << "\"a;b;c\",d"
                                           << ";";
    QTest::newRow("no candidate") << "Titel"
                                  << "Titel"
                                  << ";";
    QTest::newRow("empty text") << ""
                                << ""
                                << ";";
    // CR LF, LF and U+2028 all count as empty lines before the first line.
    QTest::newRow("leading empty lines skipped") << "\r\n\n\u2028Titel,Datum\nx"
                                                 << "Titel,Datum"
                                                 << ",";
    // A line of blanks is not empty, so it becomes the first line and, with no candidate, gives a
    // semicolon.
    QTest::newRow("line of blanks is first") << "   \nTitel,Datum"
                                             << "   "
                                             << ";";
}

void CSVParserTest::firstLineAndDelimiter()
{
    QFETCH(QString, text);
    QFETCH(QString, firstLine);
    QFETCH(QString, delimiter);
    QCOMPARE(CSVParser::firstLine(text), firstLine);
    // detectDelimiter is given only the first line, the same input readTable is shown to depend
    // on.
    QCOMPARE(CSVParser::detectDelimiter(CSVParser::firstLine(text)), delimiter);
}

// A quote opens a quoted field only at the very start of a field; after the closing quote any text
// is joined on, and a doubled quote inside gives one quote.
void CSVParserTest::parseCSV_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("quoted delimiter") << "a;\"b;c\";d"
                                      << ";" << Rows{{"a", "b;c", "d"}};
    QTest::newRow("doubled quote") << "\"sag \"\"hi\"\"\";x"
                                   << ";" << Rows{{"sag \"hi\"", "x"}};
    QTest::newRow("quote inside unquoted field") << "ab\"c;d"
                                                 << ";" << Rows{{"ab\"c", "d"}};
    // The blank before the quote means the field is unquoted, so both quotes stay in the text.
    QTest::newRow("blank before quote keeps quotes") << " \"x\";y"
                                                     << ";" << Rows{{" \"x\"", "y"}};
    QTest::newRow("text after quoted part") << "\"ab\"cd;e"
                                            << ";" << Rows{{"abcd", "e"}};
    // Spreadsheet programs that write a byte-order mark may quote the first header cell.
    QTest::newRow("byte-order mark before a quoted first field")
        << QStringLiteral("\uFEFF\"Titel\";\"Datum\"\r\n\"Mond\";x") << ";"
        << Rows{{QStringLiteral("\uFEFFTitel"), "Datum"}, {"Mond", "x"}};
    // Line breaks inside quotes stay in the field; outside they end the record.
    QTest::newRow("quoted CR LF stays in field") << "\"a\r\nb\";c\r\nd;e\r\n"
                                                 << ";" << Rows{{"a\r\nb", "c"}, {"d", "e"}};
    QTest::newRow("CR LF and lone CR end records") << "a;b\r\nc;d\re"
                                                   << ";" << Rows{{"a", "b"}, {"c", "d"}, {"e"}};
    // Records holding only delimiters, blanks or tabs are dropped.
    QTest::newRow("blank records vanish") << "a\n;;\n \t; \nb\n"
                                          << ";" << Rows{{"a"}, {"b"}};
    // The final ";;" has no line break after it and is kept as three empty fields, while the same
    // record followed by a newline in the row above vanishes.
    QTest::newRow("last record kept without blank test") << "a\n;;"
                                                         << ";" << Rows{{"a"}, {"", "", ""}};
    // An unclosed quote keeps everything to the end of text, newline included, in one field.
    QTest::newRow("unclosed quote runs to the end") << "a;\"b\nc"
                                                    << ";" << Rows{{"a", "b\nc"}};
    // Only CR and LF end records in parseCSV; U+2028 and U+0085 stay in the field.
    QTest::newRow("other line separators are field text") << "a\u2028b\u0085c;d"
                                                          << ";" << Rows{{"a\u2028b\u0085c", "d"}};
    QTest::newRow("fields not trimmed, rows ragged") << " a ; b \nc"
                                                     << ";" << Rows{{" a ", " b "}, {"c"}};
    QTest::newRow("comma delimiter") << "a,b;c"
                                     << "," << Rows{{"a", "b;c"}};
    QTest::newRow("empty delimiter means semicolon") << "a;b"
                                                     << "" << Rows{{"a", "b"}};
    // Empty text gives no rows at all, not one empty row.
    QTest::newRow("empty text") << ""
                                << ";" << Rows{};
}

void CSVParserTest::parseCSV()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(Rows, rows);
    QCOMPARE(CSVParser::parseCSV(text, delimiter), rows);
}

// The simple splitter treats quotes as plain text, keeps empty fields including a trailing one,
// ends lines at every newline character listed in row 208, and drops blank lines such as " ; ".
void CSVParserTest::parseCSVSimple_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("quotes have no meaning") << "\"a;b\";c" << Rows{{"\"a", "b\"", "c"}};
    QTest::newRow("empty fields count") << "a;;b;" << Rows{{"a", "", "b", ""}};
    QTest::newRow("every newline character")
        << "a\r\nb\rc\u2028d\u0085e\u000Bf\u000Cg\u2029h" << Rows{{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"g"}, {"h"}};
    QTest::newRow("blank lines dropped") << "a\n\n ; \nb" << Rows{{"a"}, {"b"}};
}

void CSVParserTest::parseCSVSimple()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    // The delimiter is fixed to a semicolon for every row here.
    QCOMPARE(CSVParser::parseCSVSimple(text, QStringLiteral(";")), rows);
}

void CSVParserTest::headerOnlyGivesOneRow()
{
    // A header alone stays one row after the fall-back, so the import finds no data rows.
    const QString text = QStringLiteral("Titel;Datum\r\n");
    QCOMPARE(CSVParser::parseCSV(text, QStringLiteral(";")).size(), 1);
    // readTable detects the semicolon itself and yields the same single row.
    QCOMPARE(CSVParser::readTable(text).rows, (Rows{{"Titel", "Datum"}}));

    // A quote left open in the header swallows the file into one row; the fall-back splits
    // the lines.
    const CSVParser::Table table = CSVParser::readTable(QStringLiteral("\"Titel;Datum\nMond;1.1.2020\nSonne;2.2.2020"));
    QCOMPARE(table.rows, (Rows{{"\"Titel", "Datum"}, {"Mond", "1.1.2020"}, {"Sonne", "2.2.2020"}}));
}

void CSVParserTest::spreadsheetFiles_data()
{
    addSpreadsheetFileRows();
}

// fileName and delimiter come from addSpreadsheetFileRows; every file listed there must yield the
// same four rows and the delimiter stated for it.
void CSVParserTest::spreadsheetFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QString, delimiter);

    const QString text = CSVParser::decodeText(readFile(QStringLiteral(QUILL_TEST_DATA "/csv/") + fileName));
    CSVParser::Table table = CSVParser::readTable(text);
    QCOMPARE(table.delimiter, delimiter);
    QVERIFY(!table.rows.isEmpty());
    // decodeText and parseCSV keep a byte-order mark in the first cell, so it is removed here to
    // let files with and without a mark compare against one expectation.
    if (table.rows[0][0].startsWith(QChar(0xFEFF)))
        table.rows[0][0].remove(0, 1);
    // Cells come back as text, not dates or numbers; the rows cover a comma inside a field,
    // doubled quotes, a CR LF inside a quoted field, a semicolon inside a field and non-ASCII
    // characters.
    const Rows expected{
        {"Titel", "Kategorie", "Datum", "Veröffentlicht", "Podcast", "Notiz"},
        {"Herbstmorgen", "Natur, Jahreszeiten", "17.03.2021", "ja", "x", "Früh am Morgen"},
        {"Über \"die\" Brücke", "Liebe", "3. März 2020", "nein", "", "Zeile eins\r\nZeile zwei"},
        {"Straße im Regen; Teil 2", "Leben", "45000", "1", "0", "Preis: 5 € – „Zitat“"},
    };
    QCOMPARE(table.rows, expected);
}

// Each .csv file becomes one row named by its file name without the four-character ".csv" suffix.
void CSVParserTest::spectrum_data()
{
    QTest::addColumn<QString>("name");
    const QDir csvs(QStringLiteral(QUILL_TEST_DATA "/csv-spectrum/csvs"));
    const QStringList files = csvs.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    // Requiring at least twelve files makes an empty or missing suite directory fail instead of
    // running nothing.
    QVERIFY(files.size() >= 12);
    for (const QString& file : files) {
        const QString name = file.chopped(4);
        QTest::newRow(qPrintable(name)) << name;
    }
}

void CSVParserTest::spectrum()
{
    QFETCH(QString, name);
    const QString root = QStringLiteral(QUILL_TEST_DATA "/csv-spectrum/");
    const CSVParser::Table table = CSVParser::readTable(CSVParser::decodeText(readFile(root + "csvs/" + name + ".csv")));

    const QJsonDocument json = QJsonDocument::fromJson(readFile(root + "json/" + name + ".json"));
    // A JSON file may hold a single object instead of an array; it is wrapped so both shapes are
    // walked alike.
    const QJsonArray objects = json.isArray() ? json.array() : QJsonArray{json.object()};

    QCOMPARE(table.delimiter, QStringLiteral(","));
    // One more row than JSON objects, for the header row.
    QCOMPARE(table.rows.size(), objects.size() + 1);
    const QStringList header = table.rows.first();
    for (qsizetype r = 1; r < table.rows.size(); ++r) {
        QVariantMap row;
        for (qsizetype c = 0; c < header.size(); ++c)
            row.insert(header[c], table.rows[r].value(c));
        QVariantMap expected = objects[r - 1].toObject().toVariantMap();
        if (name == QLatin1String("location_coordinates")) {
            // The suite's JSON gives another phone number than its CSV cell.
            QCOMPARE(row.take(QStringLiteral("Contact Phone Number")), QVariant(QStringLiteral("2095257564")));
            expected.remove(QStringLiteral("Contact Phone Number"));
        }
        QCOMPARE(row, expected);
    }
}

QTEST_GUILESS_MAIN(CSVParserTest)
#include "tst_CSVParser.moc"
