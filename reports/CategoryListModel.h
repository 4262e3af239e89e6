#pragma once

#include "reports/CategoryStatistic.h"

#include <QAbstractListModel>
#include <QList>

// The rows of the statistics window's category list: one per category of the report, in the
// report's order. The texts are made when a row is shown, from formats looked up once when
// the model is made (the sheet shows one language for its whole life).
class CategoryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole + 1, // the category's name, as the report holds it
        CountRole,                   // the category's count in decimal digits
        ProgressTextRole,            // "Text: 3 von 5"
        ShareTextRole,               // the share with text: "60 %"
        PercentRole,                 // the share with text as a fraction from 0 to 1
        MetricTextsRole,             // the four share cells, row by row: "Ohne Text: 2 (40 %)", …
    };

    explicit CategoryListModel(const QList<CategoryStatistic>& categories, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList metricTexts(const CategoryStatistic& category) const;

    const QList<CategoryStatistic>& m_categories;
    QString m_progressFormat;
    QString m_metricFormat;
    QString m_textLabel;
    QStringList m_metricTitles;
};
