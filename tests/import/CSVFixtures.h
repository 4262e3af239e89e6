#pragma once

#include <QtTest>

// The poem list of tests/data/csv as five spreadsheet programs' files (see generate.py there):
// adds the columns "fileName" and "delimiter" and one row per file.
inline void addSpreadsheetFileRows()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("delimiter");
    QTest::newRow("utf-8 with mark, semicolon") << "utf8-bom-semicolon.csv"
                                                << ";";
    QTest::newRow("windows-1252, semicolon") << "windows1252-semicolon.csv"
                                             << ";";
    QTest::newRow("utf-16 le, tab") << "utf16le-tab.csv"
                                    << "\t";
    QTest::newRow("utf-16 be, tab") << "utf16be-tab.csv"
                                    << "\t";
    QTest::newRow("utf-8, comma") << "utf8-comma.csv"
                                  << ",";
}
