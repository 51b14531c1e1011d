#pragma once

#include "storage/DatabaseError.h"

#include <QtGlobal>
#include <optional>
#include <utility>
#include <variant>

// Stops the program with `error`'s text on stderr: the value of a result
// that failed was asked for, a fault in the caller that no build lets pass
// (reading on would use a value that is not there).
[[noreturn]] Q_DECL_COLD_FUNCTION void stopAtValueOfFailure(const DatabaseError& error);

// What a statement on data.dat, or a store made of statements, gives back:
// its value, or the DatabaseError that stopped it. Nothing in the storage
// layer throws. The command that asked looks at ok(); on a failure it tells
// the reader error().readerText() and leaves its own state as it was:
//
//     const DbResult<QList<Row>> rows = db.select(sql);
//     if (!rows.ok())
//         return rows.error(); // a DatabaseError converts to any DbResult
//
// DbResult<> is the result of work that has no value: success or the error.
// A result dropped unread would be a failure nobody hears of, hence
// [[nodiscard]]; one ignored on purpose is cast to void with the reason
// beside it.
template <class T = void> class [[nodiscard]] DbResult {
public:
    DbResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    DbResult(DatabaseError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }

    // The value; only for a result that is ok(). Asked of a failed one, it
    // stops the program, naming the error.
    const T& value() const& {
        checkValue();
        return *std::get_if<0>(&state_);
    }
    T& value() & {
        checkValue();
        return *std::get_if<0>(&state_);
    }
    // By value, so that `for (x : db.select(...).value())` keeps what it
    // walks through alive.
    T value() && {
        checkValue();
        return std::move(*std::get_if<0>(&state_));
    }
    // The value, or `fallback` when the work failed.
    T valueOr(T fallback) const& { return ok() ? value() : std::move(fallback); }

    // The failure; only for a result that is not ok().
    const DatabaseError& error() const {
        Q_ASSERT(!ok());
        return *std::get_if<1>(&state_);
    }

private:
    // One test and a branch not taken on success; the stop is out of line.
    void checkValue() const {
        if (Q_UNLIKELY(!ok()))
            stopAtValueOfFailure(*std::get_if<1>(&state_));
    }

    std::variant<T, DatabaseError> state_;
};

template <> class [[nodiscard]] DbResult<void> {
public:
    // Success.
    DbResult() = default;
    DbResult(DatabaseError error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }

    // The failure; only for a result that is not ok().
    const DatabaseError& error() const {
        Q_ASSERT(!ok());
        return *error_;
    }

private:
    std::optional<DatabaseError> error_;
};
