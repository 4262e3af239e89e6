#pragma once

#include "import/ImportProposal.h"

#include <QList>
#include <QString>
#include <QUuid>

// Turns the files of a folder scan into import proposals by matching their name stems against
// the poem titles. Pure functions of their arguments: they run on the scan's worker thread and
// touch neither the poem store nor shared state.
namespace DocumentBatchImporter {

// One scanned file: its last path component and its path relative to the scanned folder.
struct ScannedFile {
    QString fileName;
    QString relativePath;
};

// One poem of the snapshot taken on the main thread: a poem outside the trash that has an id;
// a missing title is the empty text.
struct PoemEntry {
    QUuid id;
    QString title;
};

// Below this best score nothing is chosen automatically.
inline constexpr double automaticChoiceScore = 0.85;
// A picture keeps its automatic choice only when its best poem leads the second by this much.
inline constexpr double pictureMargin = 0.08;

// One proposal per file, in the order of `files`, each with at most `topK` candidates, best
// first; the first candidate is suggested and, at 0.85 or more, chosen.
QList<ImportProposal> buildProposals(const QList<ScannedFile>& files, const QList<PoemEntry>& poemSnapshot, int topK);

// As buildProposals() with five candidates, but a picture loses its automatic choice when its two
// best scores lie less than 0.08 apart; the proposals are ordered by relative path as the file
// manager lists names (case-insensitive, numbers by value; stable).
QList<ImportProposal> buildImageProposals(const QList<ScannedFile>& files, const QList<PoemEntry>& poemSnapshot);

// The name stem of a file name: everything before its last ".", the whole name without one.
QString nameStem(const QString& fileName);

} // namespace DocumentBatchImporter
