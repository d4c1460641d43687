#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

// What kind of failure a UserError is. Callers branch on the kind, never on the message text.
enum class ErrorKind {
    Validation,  // the input breaks a rule (a check, a procedure's own exception)
    Duplicate,   // a unique key or index refused the value
    NotFound,    // the record, file or setting asked for does not exist
    Conflict,    // another workstation changed or locked the same data meanwhile
    Permission,  // the user lacks the right, or the system refused access
    Unavailable, // the database or server cannot be reached
    File,        // a file could not be read, written or understood
    Internal,    // anything else the database or system reported
};

// A failure in normal use: what the user is told, and what the server or system said.
// `messageId` is a message identifier of the message table (at most 10 characters) or a whole
// Dutch sentence; `param` fills its "@".
struct UserError
{
    QString messageId;
    QString param;
    QString detail;
    bool literal = false; // messageId is the text itself, never looked up
    ErrorKind kind = ErrorKind::Validation;
    // For a Duplicate from the database: the unique index or constraint that refused the value.
    QString constraint;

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
    // The same error, of another kind: `return UserError::text(...).as(ErrorKind::File);`
    UserError as(ErrorKind k) const&
    {
        UserError e(*this);
        e.kind = k;
        return e;
    }
    UserError as(ErrorKind k) &&
    {
        kind = k;
        return std::move(*this);
    }
    bool is(ErrorKind k) const { return kind == k; }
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
