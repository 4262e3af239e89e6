#pragma once

#include "platform/FlatRtfd.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QTextDocument>

class RichTextSnapshot;

// Writes a QTextDocument (RichTextFormat's conventions) as RTF in the form the macOS text system
// writes and reads: Cocoa header, one font table entry per family (traits as \b and \i), the
// colour table with its sRGB expanded table, \pard paragraphs, and pictures as NeXTGraphic
// attachments whose files go into an RTFD package.
class RtfWriter {
public:
    // The RTF of the whole document. Each picture becomes an attachment reference; its file
    // (original bytes under a unique file name) is appended to `attachments`. Without a list,
    // pictures are left out. A run that names no font family or no size is written in the
    // family and point size of `unnamedRunFont`, else in the platform's Helvetica 12.
    static QByteArray write(const QTextDocument& document, QList<FlatRtfd::File>* attachments = nullptr,
                            const QFont* unnamedRunFont = nullptr);
    // The same RTF, byte for byte, of the document a snapshot was taken of.
    static QByteArray write(const RichTextSnapshot& snapshot, QList<FlatRtfd::File>* attachments = nullptr,
                            const QFont* unnamedRunFont = nullptr);
};
