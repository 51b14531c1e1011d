/*
 * Turns a SyncError into the Chinese sentence shown on the reader's status line. None gives an
 * empty text, and only ServerError uses `status`.
 */
#include "sync/SyncError.h"

namespace SyncErrors {

QString readerText(SyncError error, int status) {
    switch (error) {
    case SyncError::None:
        return QString();
    case SyncError::NoAddress:
        return QStringLiteral("同步失败：未设置同步服务器地址，或地址不是以 https:// 或 http:// "
                              "开头。");
    case SyncError::NoPassword:
        return QStringLiteral("同步失败：没有同步密码。请在设置中输入密码，或设置环境变量 "
                              "QUILLORY_SYNC_PASSWORD。");
    case SyncError::WrongPassword:
        return QStringLiteral("同步失败：服务器拒绝了用户名或密码，请在设置中检查。");
    case SyncError::Forbidden:
        return QStringLiteral("同步失败：此帐号没有在服务器上写入的权限。");
    case SyncError::Unreachable:
        return QStringLiteral("同步失败：无法连接同步服务器。阅读记录已保存在本机，稍后再同步。");
    case SyncError::QuotaFull:
        return QStringLiteral("同步失败：同步服务器上的空间已满。");
    case SyncError::NotWebDav:
        return QStringLiteral("同步失败：此地址不是 WebDAV 服务，请检查同步服务器地址。");
    case SyncError::Damaged:
        return QStringLiteral("服务器上此书的同步记录已损坏，已移到一旁保留；本机的记录未改变。");
    case SyncError::Conflict:
        return QStringLiteral("同步失败：另一台电脑正在同时同步此书，稍后再试。");
    case SyncError::NoNetwork:
        return QStringLiteral("同步失败：本程序的网络程序库（libquillory-network）缺失或已损坏，"
                              "请重新安装本程序。阅读记录已保存在本机。");
    case SyncError::ServerError:
        // The status goes into the text as the HTTP code, so a 502 reads "HTTP 502". Every other
        // case ignores `status`.
        return QStringLiteral("同步失败：同步服务器出错（HTTP %1）。").arg(status);
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer. It gives
    // the same empty text as None.
    return QString();
}

} // namespace SyncErrors
