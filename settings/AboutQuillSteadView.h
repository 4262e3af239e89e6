#pragma once

#include <QWidget>

// The About window's content: logo, name, version, description, local-data note and
// copyright line, 460 wide, as high as its content.
class AboutQuillSteadView : public QWidget {
    Q_OBJECT

public:
    explicit AboutQuillSteadView(QWidget* parent = nullptr);

    // "© <year> <rights holder>", the year of the moment the view is built.
    static QString copyrightLine();
};
