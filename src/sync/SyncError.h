#pragma once

#include <QString>

// Why a sync did not go through. Every one leaves the local records as they
// were; what waits is sent at the next try.
enum class SyncError {
    None,
    NoAddress,     // sync is on but no usable address is set
    NoPassword,    // neither the keyring nor the environment has one
    WrongPassword, // 401
    Forbidden,     // 403: the account may not write there
    Unreachable,   // no connection, refused, timed out, cut off
    QuotaFull,     // 507
    NotWebDav,     // the address answers, but not as a WebDAV folder
    Damaged,       // the book's document on the server is no document of ours
    Conflict,      // the document kept changing under us
    ServerError,   // any other answer
    NoNetwork,     // the network library is missing or of another build
};

namespace SyncErrors {

// The status line's text for `error`; `status` is the HTTP status of a
// ServerError.
QString readerText(SyncError error, int status = 0);

} // namespace SyncErrors
