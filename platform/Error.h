#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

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

// Runs `work` and returns the description of what it threw, or nothing when it ran through.
template <typename Work>
std::optional<QString> failureOf(Work&& work)
{
    try {
        work();
        return std::nullopt;
    } catch (const Error& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

} // namespace quill
