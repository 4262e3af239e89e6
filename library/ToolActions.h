#pragma once

#include <functional>

// What the tiles of the tool panel do, filled in by whoever wires the library window. An
// action left empty makes its tile do nothing.
struct ToolActions {
    std::function<void()> importCSV;                 // "Import"
    std::function<void(bool imagesOnly)> scanFolder; // "Ordner scan" and "Bilder importieren"
    std::function<void()> openImportReport;          // "Importbericht"
    std::function<void()> createBackup;              // "Sicherung"
    std::function<void()> createReaderPackage;       // "Reader-Paket"
    std::function<void()> restoreBackup;             // "Wiederherstellen"
    std::function<void()> undoLastImport;            // "Import rückgängig"
    std::function<void()> checkDuplicates;           // "Duplikate"
    std::function<void()> showStatistics;            // "Statistik"
    std::function<void()> showTrash;                 // "Papierkorb"
};
