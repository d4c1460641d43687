#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

// A failure in normal use: what the user is told, and what the server or system said.
// `messageId` is a message identifier of the message table (at most 10 characters) or a whole
// Dutch sentence; `param` fills its "@".
struct UserError
{
    QString messageId;
    QString param;
    QString detail;
    bool literal = false; // messageId is the text itself, never looked up

    UserError() = default;
    explicit UserError(QString id, QString parameter = {}, QString detailText = {})
        : messageId(std::move(id)), param(std::move(parameter)), detail(std::move(detailText))
    {
    }
    // A text shown as it stands (a server's message, a file name), whatever its length.
    static UserError text(QString sentence, QString detailText = {})
    {
        UserError e(std::move(sentence), {}, std::move(detailText));
        e.literal = true;
        return e;
    }
};

// The outcome of an operation that can fail in normal use: a value or a UserError.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_data(std::move(value)) {}
    Result(UserError error) : m_data(std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_data); }
    T& value() & { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

    const UserError& error() const { return std::get<1>(m_data); }

private:
    std::variant<T, UserError> m_data;
};

template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(UserError error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const UserError& error() const { return *m_error; }

private:
    std::optional<UserError> m_error;
};

using Status = Result<void>;
