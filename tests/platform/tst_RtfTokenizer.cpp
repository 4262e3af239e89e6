/*
 * Checks the RTF tokenizer by reading sample input to its end and comparing the tokens, written as
 * one line by describe, with the expected text. The table test covers delimiters, parameters,
 * symbols, hex and raw bytes, and the input the tokenizer clamps, cuts or turns into nothing
 * tokens. A further test checks that skipGroup passes over a whole group, including braces inside
 * \bin data, and fails on an unfinished one.
 */
#include "platform/RtfTokenizer.h"

#include <QtTest>

namespace {

// The tokens as one line: { } \word[param] \'hh \sym "text" x(byte) . (nothing)
QString describe(RtfTokenizer& tokens)
{
    using Kind = RtfTokenizer::Token::Kind;
    QStringList out;
    // Reads only until atEnd, so nothing after that point is shown; each token becomes one
    // space-separated entry.
    while (!tokens.atEnd()) {
        const RtfTokenizer::Token t = tokens.next();
        switch (t.kind) {
        case Kind::groupStart:
            out << "{";
            break;
        case Kind::groupEnd:
            out << "}";
            break;
        case Kind::controlWord:
            out << QLatin1Char('\\') + QString::fromLatin1(t.word.data(), qsizetype(t.word.size()))
                    + (t.hasParameter ? QString::number(t.parameter) : QString());
            break;
        case Kind::controlSymbol:
            out << QStringLiteral("\\") + QLatin1Char(t.symbol);
            break;
        case Kind::hexByte:
            // The byte is written zero-padded and in lowercase, so \'C4 reads back as \'c4.
            out << QStringLiteral("\\'%1").arg(t.byte, 2, 16, QLatin1Char('0'));
            break;
        case Kind::text:
            out << QLatin1Char('"') + QString::fromLatin1(t.text) + QLatin1Char('"');
            break;
        case Kind::highByte:
            out << QStringLiteral("x%1").arg(t.byte, 2, 16);
            break;
        case Kind::nothing:
            out << ".";
            break;
        case Kind::end:
            out << "end";
            break;
        }
    }
    return out.join(u' ');
}

} // namespace

class RtfTokenizerTest : public QObject {
    Q_OBJECT
private slots:
    void tokens_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("tokens");
        QTest::newRow("words, parameters and the space that ends them")
            << QByteArray("{\\rtf1\\b0 fett\\fs-24  x}") << R"({ \rtf1 \b0 "fett" \fs-24 " x" })";
        QTest::newRow("symbols and hex bytes") << QByteArray("\\~\\*\\'e4\\'C4") << R"(\~ \* \'e4 \'c4)";
        QTest::newRow("broken hex keeps its digits as text") << QByteArray("\\'zz") << R"(. "zz")";
        QTest::newRow("line ends, controls and raw bytes") << QByteArray("a\r\nb\x01\xe4") << R"("a" . . "b" . xe4)";
        QTest::newRow("tab stays in the text") << QByteArray("a\tb") << "\"a\tb\"";
        QTest::newRow("huge parameter clamped") << QByteArray("\\u99999999999") << R"(\u2147483647)";
        // The 40 letters give a word of 32; the other 8 do not come back as text before the space
        // and y.
        QTest::newRow("long word cut to 32 letters")
            << QByteArray("\\") + QByteArray(40, 'x') + " y" << QStringLiteral("\\") + QString(32, u'x') + " \"y\"";
        QTest::newRow("minus without digits is text") << QByteArray("\\li-x") << R"(\li "-x")";
        QTest::newRow("backslash at the end") << QByteArray("a\\") << R"("a" .)";
    }

    void tokens()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, tokens);
        RtfTokenizer tokenizer(rtf);
        QCOMPARE(describe(tokenizer), tokens);
    }

    void skipsGroupsWithBinaryData()
    {
        // The braces inside \bin data are data, not groups.
        const QByteArray rtf("{\\*\\x {a\\bin3 }{}b} \\'41}c");
        RtfTokenizer tokenizer(rtf);
        QCOMPARE(tokenizer.next().kind, RtfTokenizer::Token::Kind::groupStart);
        // After the outer brace, {a raises the depth, \bin3 and its space take the three bytes }{}
        // as data, b} lowers the depth again, and \'41} closes the outer group, leaving only c.
        QVERIFY(tokenizer.skipGroup());
        QCOMPARE(describe(tokenizer), QStringLiteral("\"c\""));

        const QByteArray cut("{a{b}");
        RtfTokenizer unfinished(cut);
        unfinished.next();
        // {a{b} closes the inner group but not the outer one, so skipGroup fails after reading all
        // the input.
        QVERIFY(!unfinished.skipGroup());
        QVERIFY(unfinished.atEnd());
    }
};

QTEST_GUILESS_MAIN(RtfTokenizerTest)
#include "tst_RtfTokenizer.moc"
