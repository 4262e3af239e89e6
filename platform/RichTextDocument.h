#pragma once

#include <QTextDocument>
#include <memory>

// The document type of formatted text read from storage. Pictures inserted with
// RichTextFormat::insertPicture carry their file bytes in their format; this document turns
// them into images only when the layout or painting first asks for them, and keeps the result.
// So reading a stored poem never decodes its pictures, and pictures copied in from other
// documents (paste, insertFragment) show without any resource of their own.
class RichTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit RichTextDocument(QObject* parent = nullptr);

    // A copy of the whole document: text, formats, pictures, default font, root frame format.
    static std::unique_ptr<RichTextDocument> copy(const QTextDocument& source);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
