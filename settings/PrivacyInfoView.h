#pragma once

#include <QDialog>

class QVBoxLayout;

// The sheet "Datenschutzhinweise": read-only privacy notes in titled paragraphs whose text
// can be selected and copied, closed by "Schließen" or Escape. Fixed at 620 x 560.
class PrivacyInfoView : public QDialog {
    Q_OBJECT

public:
    explicit PrivacyInfoView(QWidget* parent = nullptr);

    // The paragraphs as (title, text), already looked up, in their order.
    static QList<std::pair<QString, QString>> paragraphs();

private:
    void privacyBlock(QVBoxLayout* into, const QString& title, const QString& text);
};
