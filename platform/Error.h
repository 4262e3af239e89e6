#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace quill {

// The one error type of the program. It carries a German description that the window
// that started an operation shows to the user (usually inside a status text).
class Error : public std::exception {
public:
    explicit Error(QString description);

    const char* what() const noexcept override;
    const QString& description() const noexcept { return m_description; }

private:
    QString m_description;
    QByteArray m_utf8;
};

} // namespace quill
